#include "correction/save_slots.h"

#include <memory>
#include <utility>
#include <vector>

#include "correction/game_files.h"
#include "correction/save_stream.h"
#include "platform/files/files.h"
#include "platform/files/work_file.h"

namespace {

void ReportFailedCopy(CorrectionResult result, const std::string& save, const std::string& work,
                      CorrectionReport& report) {
    switch (result) {
        case CorrectionResult::Damaged: report.ProblemWith(Problem::Damaged, save); return;
        case CorrectionResult::ReadFailed: report.ProblemWith(Problem::CannotRead, save); return;
        case CorrectionResult::CreateFailed:
            report.ProblemWith(Problem::CannotCreate, work);
            return;
        case CorrectionResult::WriteFailed:
        case CorrectionResult::Unchanged:
        case CorrectionResult::Corrected: report.ProblemWith(Problem::CannotWrite, work); return;
    }
}

// A slot whose corrected save waits for its save's name, and whose save as it was waits for
// the backup's: under the backup's work name, a second name of the save or a copy of it.
struct CorrectedSlot {
    CorrectedSlot(std::string savePath, std::string backupPath, std::string workPath,
                  std::string backupWorkPath)
        : save(std::move(savePath)), backup(std::move(backupPath)),
          backupWork(std::move(backupWorkPath)), work(std::move(workPath)) {}
    const std::string save, backup, backupWork;
    WorkFile work;
    bool backupLinked = false;  // the backup is a second name of the save, not a copy
    bool backupNamed = false;   // it has taken the backup's name
};

enum class Backup { Linked, Copied, Failed };

// The save as it was under the backup's work name: a second name of the save, or where the
// volume has no hard links a copy. Neither is flushed yet, and the earlier backup is still
// there: it gives way only when the new one takes its name whole.
Backup KeepBackup(const std::string& save, const std::string& backupWork) {
    const LinkResult linked = LinkFile(save, backupWork);
    if (linked == LinkResult::Linked) return Backup::Linked;
    if (linked == LinkResult::Unsupported && CopyFileNoReplace(save, backupWork)) {
        return Backup::Copied;
    }
    return Backup::Failed;
}

// Steps 1 and 2 of the commit (see CorrectSaveSlots) for one slot: its save corrected into the
// work file, and the save under the backup's work name. Gives nothing for a save the correction
// leaves as it is (nothing of the slot is touched), or one whose problem was told; its work
// file is gone then.
std::unique_ptr<CorrectedSlot> CorrectSlot(const std::string& installDir, const SlotFiles& found,
                                           int slot, SaveBuffers& buffers,
                                           CorrectionReport& report) {
    const std::string save = found.NameOf(installDir, slot, SlotFile::Save);
    ReadStream opened;
    switch (OpenForReading(save, opened)) {
        case OpenResult::Missing: return nullptr;  // gone since the folder was read
        case OpenResult::Failed: report.ProblemWith(Problem::CannotRead, save); return nullptr;
        case OpenResult::Opened: break;
    }
    // Windows refuses to replace a read-only save; better to say so before anything is written.
    if (opened.readOnly()) {
        report.ProblemWith(Problem::CannotReplace, save);
        return nullptr;
    }
    // The work file is made only once the save is known to change: a save corrected before is
    // only read, and keeps its file, its time and its backup.
    std::unique_ptr<CorrectedSlot> corrected;
    bool told = false;
    const OpenWork openWork = [&]() -> std::FILE* {
        corrected = std::make_unique<CorrectedSlot>(
            save, found.NameOf(installDir, slot, SlotFile::Backup),
            SlotFileName(installDir, slot, SlotFile::Work),
            SlotFileName(installDir, slot, SlotFile::BackupWork));
        if (corrected->work.stream() == nullptr) return nullptr;
        report.WorkingOnSlot(slot);
        told = true;
        return corrected->work.stream();
    };
    const CorrectionResult result = CorrectSaveStream(opened.stream(), openWork, buffers);
    opened.Close();  // Windows replaces no file that is open without sharing its deletion
    if (!told && result != CorrectionResult::CreateFailed) report.WorkingOnSlot(slot);
    if (result == CorrectionResult::Unchanged) return nullptr;
    const std::string work = SlotFileName(installDir, slot, SlotFile::Work);
    const bool workComplete = corrected != nullptr && corrected->work.Close();
    if (result != CorrectionResult::Corrected || !workComplete) {
        ReportFailedCopy(result, save, work, report);
        return nullptr;
    }
    // The player may have made the earlier backup read-only on purpose.
    const Backup backup = MayBeReplaced(corrected->backup) ? KeepBackup(save, corrected->backupWork)
                                                           : Backup::Failed;
    if (backup == Backup::Failed) {
        report.ProblemWith(Problem::CannotReplace, save);
        return nullptr;
    }
    corrected->backupLinked = backup == Backup::Linked;
    return corrected;
}

// A slot whose save stays as it was, told with the file's name; its work file goes with it.
void LeaveAsItWas(const CorrectedSlot& slot, Problem problem, const std::string& path,
                  CorrectionReport& report) {
    if (!slot.backupNamed) {
        RemoveOwnFile(slot.backupWork);
    } else if (slot.backupLinked) {
        // A backup that is only the save's second name would change with it when the game
        // writes the save in place: that name goes again.
        RemoveOwnFile(slot.backup);
    }
    report.ProblemWith(problem, path);
}

}  // namespace

// The rule every step keeps: nothing replaces a save's name before the save's new bytes and its
// backup are on the disk, and a backup gives way only to a whole new one. So, in this order:
//   1. each save is corrected into its work file; a save the correction leaves as it is stays
//      as it is, and so does its backup;
//   2. each save that changes gets the backup's work name (a second name, or a copy);
//   3. each work file's bytes and each backup's (the save's own, which the game may have
//      written moments ago, or a copy's) are flushed to the disk, all after the last save was
//      written, so that the disk writes them together: natively one flush of the file system,
//      on Windows one of each file;
//   4. each backup takes the backup's name, in one step: the earlier backup gives way there;
//   5. the folder is flushed, once for every slot: each backup's name is on the disk;
//   6. only then does each corrected save take its save's name, in one step;
//   7. the folder is flushed once more, so that the new names last.
// Stopped anywhere, a slot's save name holds the save as it was or its whole corrected form,
// the save as it was is under the save's name or the backup's, and the backup's name holds a
// whole save; the next run takes away what is left over. On Windows, which has no call that
// flushes a folder, NTFS's journal keeps the order of the names (see FlushDirectory).
void CorrectSaveSlots(const std::string& installDir, const SlotSet& leftAlone,
                      CorrectionReport& report) {
    SaveBuffers buffers;
    // The folder is read once: the saves are found under the names they have, in any case.
    const SlotFiles found = ListSlotFiles(installDir);
    std::vector<std::unique_ptr<CorrectedSlot>> written;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::size_t bit = static_cast<std::size_t>(slot);
        if (leftAlone.test(bit)) {
            report.ProblemWith(Problem::CannotReplace,
                               found.NameOf(installDir, slot, SlotFile::Save));
        } else if (!found.saves.test(bit)) {
            continue;  // an empty slot
        } else if (auto corrected = CorrectSlot(installDir, found, slot, buffers, report)) {
            written.push_back(std::move(corrected));
        }
    }
    // Every work file's bytes and every backup's, flushed together.
    std::vector<std::string> files;
    for (const auto& corrected : written) {
        files.push_back(corrected->work.path());
        files.push_back(corrected->backupWork);
    }
    const std::vector<bool> onDisk = FlushFilesIn(installDir, files);
    std::vector<std::unique_ptr<CorrectedSlot>> flushed;
    for (std::size_t i = 0; i < written.size(); ++i) {
        auto& corrected = written[i];
        if (!onDisk[2 * i]) {
            LeaveAsItWas(*corrected, Problem::CannotWrite, corrected->work.path(), report);
        } else if (!onDisk[2 * i + 1]) {
            LeaveAsItWas(*corrected, Problem::CannotReplace, corrected->save, report);
        } else {
            flushed.push_back(std::move(corrected));
        }
    }
    written.clear();  // the work files that could not be flushed go
    std::vector<std::unique_ptr<CorrectedSlot>> backedUp;
    for (auto& corrected : flushed) {
        corrected->backupNamed = MoveIntoPlace(corrected->backupWork, corrected->backup);
        if (corrected->backupNamed) {
            backedUp.push_back(std::move(corrected));
        } else {
            LeaveAsItWas(*corrected, Problem::CannotReplace, corrected->save, report);
        }
    }
    flushed.clear();
    // A run that changes no save flushes nothing: the folder is as it was.
    if (backedUp.empty()) return;
    const bool backupsLast = FlushDirectory(installDir);
    for (const auto& corrected : backedUp) {
        if (!backupsLast || !corrected->work.CommitAs(corrected->save)) {
            LeaveAsItWas(*corrected, Problem::CannotReplace, corrected->save, report);
        }
    }
    FlushDirectory(installDir);
}
