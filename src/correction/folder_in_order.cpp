#include "correction/folder_in_order.h"

#include <cstring>
#include <vector>

#include "platform/files/files.h"

namespace {

// True if both files can be read and hold the same bytes.
bool SameBytes(const std::string& one, const std::string& other) {
    ReadStream a, b;
    bool same = OpenForReading(one, a) == OpenResult::Opened &&
                OpenForReading(other, b) == OpenResult::Opened;
    std::vector<char> bytesA(64 * 1024), bytesB(64 * 1024);
    while (same) {
        const std::size_t gotA = std::fread(bytesA.data(), 1, bytesA.size(), a.stream());
        const std::size_t gotB = std::fread(bytesB.data(), 1, bytesB.size(), b.stream());
        same = gotA == gotB && std::memcmp(bytesA.data(), bytesB.data(), gotA) == 0;
        if (gotA < bytesA.size()) {
            same = same && !std::ferror(a.stream()) && !std::ferror(b.stream());
            break;
        }
    }
    return same;
}

// Finishes or undoes the interrupted swap of a file and its backup; true when no third name is
// left.
bool FinishInterruptedSwap(const KeptNames& names) {
    if (!Exists(names.third)) return true;  // listed in another case, where names have cases
    // Whoever made the third name, a link there is not followed.
    if (SameBytes(names.third, names.current)) return RemoveFile(names.third);
    if (!Exists(names.backup)) return MoveIntoPlace(names.third, names.backup);
    return false;
}

}  // namespace

SlotSet PutFolderInOrder(const std::string& installDir) {
    RemoveOwnLeftovers(installDir);
    const SlotFiles found = ListSlotFiles(installDir);
    // A slot with two names of one role is not the tool's to choose between.
    SlotSet leftAlone = found.clashes;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::size_t bit = static_cast<std::size_t>(slot);
        if (leftAlone.test(bit)) continue;
        const KeptNames names = found.NamesOf(installDir, slot);
        if (found.works.test(bit)) RemoveFile(names.work);
        if (found.backupWorks.test(bit)) {
            RemoveFile(found.NameOf(installDir, slot, SlotFile::BackupWork));
        }
        if (found.thirds.test(bit) && !FinishInterruptedSwap(names)) {
            leftAlone.set(bit);
        } else if (found.saves.test(bit) && found.backups.test(bit) &&
                   SameFile(names.current, names.backup)) {
            // A correction stopped between a save's backup taking its name and the corrected
            // save taking the save's: the backup is the save's second name, which would change
            // with the save when the game writes it in place. The save is whole under its own.
            RemoveFile(names.backup);
        }
    }
    // The read history's names: whatever is left with a third name stays so, and is told by
    // whoever would move it (see PurgeReadHistory and RestoreBackups).
    const HistoryFiles history = ListHistoryFiles(installDir);
    for (const std::string& name : history.works) RemoveFile(HistoryNames(installDir, name).work);
    for (const std::string& name : history.thirds) {
        FinishInterruptedSwap(HistoryNames(installDir, name));
    }
    return leftAlone;
}
