#include "correction/backups.h"

#include <cstring>
#include <vector>

#include "correction/game_files.h"
#include "platform/directory_listing.h"
#include "platform/files.h"
#include "platform/work_file.h"

namespace {

// True if both files can be read and hold the same bytes.
bool SameBytes(const std::string& one, const std::string& other) {
    ReadStream a, b;
    const bool opened = OpenForReading(one, a) == OpenResult::Opened &&
                        OpenForReading(other, b) == OpenResult::Opened;
    bool same = opened;
    std::vector<char> bytesA(64 * 1024), bytesB(64 * 1024);
    while (same) {
        const std::size_t gotA = std::fread(bytesA.data(), 1, bytesA.size(), a.stream);
        const std::size_t gotB = std::fread(bytesB.data(), 1, bytesB.size(), b.stream);
        same = gotA == gotB && std::memcmp(bytesA.data(), bytesB.data(), gotA) == 0;
        if (gotA < bytesA.size()) {
            same = same && !std::ferror(a.stream) && !std::ferror(b.stream);
            break;
        }
    }
    for (std::FILE* stream : {a.stream, b.stream}) {
        if (stream != nullptr) std::fclose(stream);
    }
    return same;
}

// Opens the file only to see that it is a save that can be read, and closes it again: Windows
// renames no file that is open without sharing its deletion.
OpenResult Check(const std::string& path, bool& readOnly) {
    ReadStream opened;
    const OpenResult result = OpenForReading(path, opened);
    if (result == OpenResult::Opened) {
        readOnly = opened.readOnly;
        std::fclose(opened.stream);
    }
    return result;
}

// Finishes or undoes the slot's interrupted swap; true when no third name is left.
bool FinishInterruptedSwap(const std::string& installDir, int slot) {
    const std::string third = SlotFileName(installDir, slot, SlotFile::Swap);
    const std::string save = SlotFileName(installDir, slot, SlotFile::Save);
    const std::string backup = SlotFileName(installDir, slot, SlotFile::Backup);
    if (!Exists(third)) return true;  // listed in another case, where names have cases
    // Whoever made the third name, a link there is not followed.
    if (SameBytes(third, save)) return RemoveFile(third);
    if (!Exists(backup)) return MoveIntoPlace(third, backup);
    return false;
}

// The slots that have a file of each role, from one reading of the folder.
struct SlotFiles {
    SlotSet saves, backups, thirds;
};

SlotFiles ListSlotFiles(const std::string& installDir) {
    SlotFiles found;
    for (const DirectoryEntry& entry : ListDirectory(installDir)) {
        if (entry.isDirectory) continue;
        for (const auto& [role, slots] : {std::pair<SlotFile, SlotSet*>{SlotFile::Save, &found.saves},
                                          {SlotFile::Backup, &found.backups},
                                          {SlotFile::Swap, &found.thirds}}) {
            const int slot = SlotOfName(entry.name, role);
            if (slot >= 0) slots->set(static_cast<std::size_t>(slot));
        }
    }
    return found;
}

// The three steps of a swap, each leaving both files under names the next run understands:
// the save gets its third name; the backup takes the save's name; the third name becomes the
// backup's.
void SwapSlot(const std::string& installDir, int slot, CorrectionReport& report) {
    const std::string save = SlotFileName(installDir, slot, SlotFile::Save);
    const std::string backup = SlotFileName(installDir, slot, SlotFile::Backup);
    const std::string third = SlotFileName(installDir, slot, SlotFile::Swap);
    bool saveReadOnly = false;
    bool backupReadOnly = false;
    const OpenResult saveFound = Check(save, saveReadOnly);
    const OpenResult backupFound = Check(backup, backupReadOnly);
    if (saveFound == OpenResult::Missing || backupFound == OpenResult::Missing) return;
    if (saveFound == OpenResult::Failed || backupFound == OpenResult::Failed) {
        report.ProblemWith(Problem::CannotRead, saveFound == OpenResult::Failed ? save : backup);
        return;
    }
    // Windows renames neither a read-only file over another nor another over a read-only one.
    if (saveReadOnly || backupReadOnly) {
        report.ProblemWith(Problem::CannotReplace, saveReadOnly ? save : backup);
        return;
    }
    report.WorkingOnSlot(slot);
    // A copy (where the volume has no links) is written under the work name and takes the
    // third name whole: a third name always holds the whole save.
    const SecondName kept =
        MakeSecondName(save, third, SlotFileName(installDir, slot, SlotFile::Work));
    if (kept == SecondName::Failed) {
        report.ProblemWith(Problem::CannotReplace, save);
        return;
    }
    if (!MoveIntoPlace(backup, save)) {
        RemoveOwnFile(third);  // nothing moved: the save is still under its name
        report.ProblemWith(Problem::CannotReplace, save);
        return;
    }
    // The save that was is under the third name alone now, which the next run makes the backup.
    if (!MoveIntoPlace(third, backup)) report.ProblemWith(Problem::CannotReplace, backup);
}

}  // namespace

SlotSet FinishInterruptedSwaps(const std::string& installDir) {
    SlotSet leftAlone;
    const SlotSet thirds = ListSlotFiles(installDir).thirds;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (thirds.test(static_cast<std::size_t>(slot)) && !FinishInterruptedSwap(installDir, slot)) {
            leftAlone.set(static_cast<std::size_t>(slot));
        }
    }
    return leftAlone;
}

void RestoreBackups(const std::string& installDir, CorrectionReport& report) {
    const SlotSet leftAlone = FinishInterruptedSwaps(installDir);
    // Only slots whose save and backup are both there are touched: the folder is read once, not
    // asked after 512 names that are mostly not there.
    const SlotFiles found = ListSlotFiles(installDir);
    const SlotSet both = found.saves & found.backups;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::size_t bit = static_cast<std::size_t>(slot);
        if (leftAlone.test(bit)) {
            report.ProblemWith(Problem::CannotReplace, SlotFileName(installDir, slot, SlotFile::Save));
        } else if (both.test(bit)) {
            SwapSlot(installDir, slot, report);
        }
    }
    // The swaps reach the disk here, together; until then each slot's names hold both files,
    // as before the run or as after a swap's middle step.
    FlushDirectory(installDir);
}
