#include "correction/backups.h"

#include <string>
#include <utility>
#include <vector>

#include "correction/game_files.h"
#include "platform/files/files.h"

namespace {

// Opens the file only to see that it can be read, and closes it again: Windows renames no file
// that is open without sharing its deletion.
OpenResult Check(const std::string& path, bool& readOnly) {
    ReadStream opened;
    const OpenResult result = OpenForReading(path, opened);
    readOnly = opened.readOnly();
    return result;
}

// A file and its backup that change places; the backup, or the file, may be missing (a history
// file with no backup, say), and then the one there simply takes the other's name.
struct Swap {
    KeptNames names;
    bool hasCurrent = true, hasBackup = true;
};

// The file's third name: a second name of it (whose bytes are flushed with the others', see
// RestoreBackups) or, where the volume has no hard links, a copy written under the work name,
// flushed, and given the third name whole, so that a third name always holds the whole file.
bool MakeThirdName(const KeptNames& names) {
    const LinkResult linked = LinkFile(names.current, names.third);
    if (linked != LinkResult::Unsupported) return linked == LinkResult::Linked;
    if (CopyFileNoReplace(names.current, names.work) && FlushFile(names.work) &&
        MoveIntoPlace(names.work, names.third)) {
        return true;
    }
    RemoveOwnFile(names.work);
    return false;
}

// Step 1 of the swap (see RestoreBackups): each file of the swap checked and, where both are
// there, the file's third name made. False, with the problem told, when it cannot be swapped;
// false in silence when a file has gone since the folder was read. `slot` is told as worked
// on, when the swap is a slot's.
bool PrepareSwap(const Swap& swap, int slot, CorrectionReport& report) {
    const KeptNames& names = swap.names;
    for (const auto& [has, path] : {std::pair<bool, const std::string&>{swap.hasCurrent, names.current},
                                    {swap.hasBackup, names.backup}}) {
        if (!has) continue;
        bool readOnly = false;
        switch (Check(path, readOnly)) {
            case OpenResult::Missing: return false;
            case OpenResult::Failed: report.ProblemWith(Problem::CannotRead, path); return false;
            case OpenResult::Opened: break;
        }
        // Windows renames neither a read-only file over another nor another over a read-only
        // one; a read-only file of the history is one the player may have made so on purpose.
        if (readOnly) {
            report.ProblemWith(Problem::CannotReplace, path);
            return false;
        }
    }
    if (slot >= 0) report.WorkingOnSlot(slot);
    if (!swap.hasCurrent || !swap.hasBackup || MakeThirdName(names)) return true;
    report.ProblemWith(Problem::CannotReplace, names.current);
    return false;
}

// The swaps of the read history: each history name with a file, a backup or both. A name left
// with a third name by a stopped run is told and left alone.
std::vector<Swap> HistorySwaps(const std::string& installDir, CorrectionReport& report) {
    std::vector<Swap> ready;
    const auto prepare = [&](const Swap& swap) {
        if (Exists(swap.names.third)) {
            report.ProblemWith(Problem::CannotReplace, swap.names.current);
        } else if (PrepareSwap(swap, -1, report)) {
            ready.push_back(swap);
        }
    };
    const HistoryFiles found = ListHistoryFiles(installDir);
    for (const std::string& name : found.current) {
        Swap swap{HistoryNames(installDir, name)};
        swap.hasBackup = Exists(swap.names.backup);
        prepare(swap);
    }
    // A backup whose history name is taken (by the file above, listed in another case where
    // names have cases, or by a folder) has been dealt with, or is left alone.
    for (const std::string& name : found.backups) {
        Swap swap{HistoryNames(installDir, name)};
        swap.hasCurrent = false;
        if (!Exists(swap.names.current)) prepare(swap);
    }
    return ready;
}

}  // namespace

// A swap keeps the rule of a correction's commit (save_slots.cpp) for both files: nothing takes
// a name from a file before that file is on the disk under another name. So, in this order:
//   1. each save, and each history file that has a backup, gets its third name (a second name,
//      or a flushed copy);
//   2. every third name's bytes are flushed (the game may have written the file moments ago):
//      natively one flush of the file system, on Windows one of each file; then the folder is
//      flushed: every third name is on the disk;
//   3. each backup takes its file's name (or a history file without a backup takes the
//      backup's name);
//   4. the folder is flushed: without it, step 5 could reach the disk before step 3 and take
//      the backup's name from the file as it was, while the file's name still held the other;
//   5. each third name becomes the backup's;
//   6. the folder is flushed, so that the backups' names last.
// Three flushes of the folder a run, and the files' flush. Stopped anywhere, both versions are
// on the disk under the file's, backup's or third name, and the next run of either program
// finishes or undoes the swap.
void RestoreBackups(const std::string& installDir, const SlotSet& leftAlone,
                    CorrectionReport& report) {
    // Only slots whose save and backup are both there are touched: the folder is read once, not
    // asked after 512 names that are mostly not there.
    const SlotFiles found = ListSlotFiles(installDir);
    const SlotSet both = found.saves & found.backups;
    std::vector<Swap> swapping;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::size_t bit = static_cast<std::size_t>(slot);
        const Swap swap{found.NamesOf(installDir, slot)};
        if (leftAlone.test(bit)) {
            report.ProblemWith(Problem::CannotReplace, swap.names.current);
        } else if (both.test(bit) && PrepareSwap(swap, slot, report)) {
            swapping.push_back(swap);
        }
    }
    for (const Swap& swap : HistorySwaps(installDir, report)) swapping.push_back(swap);
    std::vector<std::string> thirds;
    for (const Swap& swap : swapping) {
        if (swap.hasCurrent && swap.hasBackup) thirds.push_back(swap.names.third);
    }
    const std::vector<bool> onDisk = FlushFilesIn(installDir, thirds);
    std::size_t third = 0;
    std::vector<Swap> flushed;
    for (const Swap& swap : swapping) {
        if (!swap.hasCurrent || !swap.hasBackup || onDisk[third++]) {
            flushed.push_back(swap);
        } else {
            RemoveOwnFile(swap.names.third);
            report.ProblemWith(Problem::CannotReplace, swap.names.current);
        }
    }
    swapping = std::move(flushed);
    const bool thirdsLast = FlushDirectory(installDir);
    std::vector<Swap> moved;
    for (const Swap& swap : swapping) {
        const KeptNames& names = swap.names;
        const bool done = thirdsLast && (swap.hasBackup ? MoveIntoPlace(names.backup, names.current)
                                                        : MoveIntoPlace(names.current, names.backup));
        if (done) {
            if (swap.hasCurrent && swap.hasBackup) moved.push_back(swap);
        } else {
            // Nothing moved: the file is still under its name.
            if (swap.hasCurrent && swap.hasBackup) RemoveOwnFile(names.third);
            report.ProblemWith(Problem::CannotReplace, names.current);
        }
    }
    const bool movesLast = FlushDirectory(installDir);
    // The file that was is under the third name alone now, which the next run makes the backup
    // if this one cannot.
    for (const Swap& swap : moved) {
        if (!movesLast || !MoveIntoPlace(swap.names.third, swap.names.backup)) {
            report.ProblemWith(Problem::CannotReplace, swap.names.backup);
        }
    }
    FlushDirectory(installDir);
}
