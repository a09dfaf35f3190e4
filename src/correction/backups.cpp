#include "correction/backups.h"

#include <vector>

#include "correction/game_files.h"
#include "platform/files.h"

namespace {

// Opens the file only to see that it is a save that can be read, and closes it again: Windows
// renames no file that is open without sharing its deletion.
OpenResult Check(const std::string& path, bool& readOnly) {
    ReadStream opened;
    const OpenResult result = OpenForReading(path, opened);
    readOnly = opened.readOnly();
    return result;
}

// A slot whose save and backup change places.
struct SwappedSlot {
    std::string save, backup, third;
};

// The save's third name: a second name of it or, where the volume has no hard links, a copy
// written under the work name, flushed, and given the third name whole, so that a third name
// always holds the whole save.
bool MakeThirdName(const std::string& save, const std::string& third, const std::string& via) {
    const LinkResult linked = LinkFile(save, third);
    if (linked != LinkResult::Unsupported) return linked == LinkResult::Linked;
    if (CopyFileNoReplace(save, via) && FlushFile(via) && MoveIntoPlace(via, third)) return true;
    RemoveOwnFile(via);
    return false;
}

// Step 1 of the swap (see RestoreBackups) for one slot that has a save and a backup: the
// save's third name. False, with the problem told, when the slot cannot be swapped.
bool GiveThirdName(const std::string& installDir, int slot, SwappedSlot& swapped,
                   CorrectionReport& report) {
    swapped = {SlotFileName(installDir, slot, SlotFile::Save),
               SlotFileName(installDir, slot, SlotFile::Backup),
               SlotFileName(installDir, slot, SlotFile::Swap)};
    bool saveReadOnly = false;
    bool backupReadOnly = false;
    const OpenResult saveFound = Check(swapped.save, saveReadOnly);
    const OpenResult backupFound = Check(swapped.backup, backupReadOnly);
    if (saveFound == OpenResult::Missing || backupFound == OpenResult::Missing) return false;
    if (saveFound == OpenResult::Failed || backupFound == OpenResult::Failed) {
        report.ProblemWith(Problem::CannotRead,
                           saveFound == OpenResult::Failed ? swapped.save : swapped.backup);
        return false;
    }
    // Windows renames neither a read-only file over another nor another over a read-only one.
    if (saveReadOnly || backupReadOnly) {
        report.ProblemWith(Problem::CannotReplace, saveReadOnly ? swapped.save : swapped.backup);
        return false;
    }
    report.WorkingOnSlot(slot);
    if (MakeThirdName(swapped.save, swapped.third, SlotFileName(installDir, slot, SlotFile::Work))) {
        return true;
    }
    report.ProblemWith(Problem::CannotReplace, swapped.save);
    return false;
}

}  // namespace

// A swap keeps the rule of a correction's commit (save_slots.cpp) for both files of a slot:
// nothing takes a name from a file before that file is on the disk under another name. So, in
// this order:
//   1. each save gets its third name (a second name, or a flushed copy);
//   2. the folder is flushed: every third name is on the disk;
//   3. each backup takes its save's name;
//   4. the folder is flushed: without it, step 5 could reach the disk before step 3 and take
//      the backup's name from the save as it was, while the save's name still held the other;
//   5. each third name becomes the backup's;
//   6. the folder is flushed, so that the backups' names last.
// Three flushes a run, none a save. Stopped anywhere, each slot has both files on the disk
// under its save's, backup's or third name, and the next run of either program finishes or
// undoes the swap.
void RestoreBackups(const std::string& installDir, const SlotSet& leftAlone,
                    CorrectionReport& report) {
    // Only slots whose save and backup are both there are touched: the folder is read once, not
    // asked after 512 names that are mostly not there.
    const SlotFiles found = ListSlotFiles(installDir);
    const SlotSet both = found.saves & found.backups;
    std::vector<SwappedSlot> swapping;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::size_t bit = static_cast<std::size_t>(slot);
        SwappedSlot swapped;
        if (leftAlone.test(bit)) {
            report.ProblemWith(Problem::CannotReplace, SlotFileName(installDir, slot, SlotFile::Save));
        } else if (both.test(bit) && GiveThirdName(installDir, slot, swapped, report)) {
            swapping.push_back(swapped);
        }
    }
    const bool thirdsLast = FlushDirectory(installDir);
    std::vector<SwappedSlot> moved;
    for (const SwappedSlot& swapped : swapping) {
        if (thirdsLast && MoveIntoPlace(swapped.backup, swapped.save)) {
            moved.push_back(swapped);
        } else {
            RemoveOwnFile(swapped.third);  // nothing moved: the save is still under its name
            report.ProblemWith(Problem::CannotReplace, swapped.save);
        }
    }
    const bool savesLast = FlushDirectory(installDir);
    // The save that was is under the third name alone now, which the next run makes the
    // backup if this one cannot.
    for (const SwappedSlot& swapped : moved) {
        if (!savesLast || !MoveIntoPlace(swapped.third, swapped.backup)) {
            report.ProblemWith(Problem::CannotReplace, swapped.backup);
        }
    }
    FlushDirectory(installDir);
}
