#include "correction/folder_in_order.h"

#include <cstring>
#include <vector>

#include "platform/files.h"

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

}  // namespace

SlotSet PutFolderInOrder(const std::string& installDir) {
    RemoveOwnLeftovers(installDir);
    const SlotFiles found = ListSlotFiles(installDir);
    SlotSet leftAlone;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::size_t bit = static_cast<std::size_t>(slot);
        if (found.works.test(bit)) RemoveFile(SlotFileName(installDir, slot, SlotFile::Work));
        if (found.thirds.test(bit) && !FinishInterruptedSwap(installDir, slot)) leftAlone.set(bit);
    }
    return leftAlone;
}
