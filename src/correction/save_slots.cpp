#include "correction/save_slots.h"

#include <memory>
#include <utility>
#include <vector>

#include "correction/game_files.h"
#include "correction/save_stream.h"
#include "platform/files.h"
#include "platform/work_file.h"

namespace {

void ReportFailedCopy(CorrectionResult result, const std::string& save, const std::string& work,
                      CorrectionReport& report) {
    switch (result) {
        case CorrectionResult::Damaged: report.ProblemWith(Problem::Damaged, save); return;
        case CorrectionResult::ReadFailed: report.ProblemWith(Problem::CannotRead, save); return;
        case CorrectionResult::WriteFailed:
        case CorrectionResult::Corrected: report.ProblemWith(Problem::CannotWrite, work); return;
    }
}

// A slot whose corrected save waits, flushed, for its save's name, the save already under its
// backup name too.
struct CorrectedSlot {
    CorrectedSlot(std::string savePath, std::string backupPath, std::string workPath)
        : save(std::move(savePath)), backup(std::move(backupPath)), work(std::move(workPath)) {}
    const std::string save, backup;
    WorkFile work;
    bool backupLinked = false;  // the backup is a second name of the save, not a copy
};

enum class Backup { Linked, Copied, Failed };

// The save's backup name: a second name of the save, or where the volume has no hard links a
// copy with its bytes flushed. A backup of an earlier run gives way.
Backup KeepBackup(const std::string& save, const std::string& backup) {
    LinkResult linked = LinkFile(save, backup);
    if (linked == LinkResult::DestinationExists && RemoveFile(backup)) linked = LinkFile(save, backup);
    if (linked == LinkResult::Linked) return Backup::Linked;
    if (linked == LinkResult::Unsupported && CopyFileNoReplace(save, backup)) {
        if (FlushFile(backup)) return Backup::Copied;
        RemoveOwnFile(backup);
    }
    return Backup::Failed;
}

// Steps 1 and 2 of the commit (see CorrectSaveSlots) for one slot: its save corrected into the
// work file, and the save given its backup name. Gives nothing for an empty slot, or one whose
// problem was told; its work file is gone then.
std::unique_ptr<CorrectedSlot> CorrectSlot(const std::string& installDir, int slot,
                                           SaveBuffers& buffers, CorrectionReport& report) {
    const std::string save = SlotFileName(installDir, slot, SlotFile::Save);
    ReadStream opened;
    switch (OpenForReading(save, opened)) {
        case OpenResult::Missing: return nullptr;  // an empty slot
        case OpenResult::Failed: report.ProblemWith(Problem::CannotRead, save); return nullptr;
        case OpenResult::Opened: break;
    }
    // Windows refuses to replace a read-only save; better to say so before anything is written.
    if (opened.readOnly()) {
        report.ProblemWith(Problem::CannotReplace, save);
        return nullptr;
    }
    auto corrected = std::make_unique<CorrectedSlot>(
        save, SlotFileName(installDir, slot, SlotFile::Backup),
        SlotFileName(installDir, slot, SlotFile::Work));
    WorkFile& work = corrected->work;
    if (work.stream() == nullptr) {
        report.ProblemWith(Problem::CannotCreate, work.path());
        return nullptr;
    }
    report.WorkingOnSlot(slot);
    const CorrectionResult result = CorrectSaveStream(opened.stream(), work.stream(), buffers);
    opened.Close();  // Windows replaces no file that is open without sharing its deletion
    const bool workComplete = work.Close();
    if (result != CorrectionResult::Corrected || !workComplete) {
        ReportFailedCopy(result, save, work.path(), report);
        return nullptr;
    }
    const Backup backup = KeepBackup(save, corrected->backup);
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
    // A backup that is only the save's second name would change with it when the game writes
    // the save in place: that name goes again.
    if (slot.backupLinked) RemoveOwnFile(slot.backup);
    report.ProblemWith(problem, path);
}

}  // namespace

// The rule every step keeps: nothing replaces a save's name before the save's new bytes and its
// backup are on the disk. So, in this order:
//   1. each save is corrected into its work file;
//   2. each save gets its backup name (a second name, or a flushed copy);
//   3. each work file's bytes are flushed to the disk: one flush a save, all after the last
//      save was written, so that the disk writes them together;
//   4. the folder is flushed, once for every slot: each backup's name is on the disk;
//   5. only then does each corrected save take its save's name, in one step;
//   6. the folder is flushed once more, so that the new names last.
// Stopped anywhere, a slot's save name holds the save as it was or its whole corrected form,
// and the save as it was is under the save's name or the backup's; the next run takes away
// what is left over. On Windows, which has no call that flushes a folder, NTFS's journal keeps
// the order of the names (see FlushDirectory).
void CorrectSaveSlots(const std::string& installDir, const SlotSet& leftAlone,
                      CorrectionReport& report) {
    SaveBuffers buffers;
    std::vector<std::unique_ptr<CorrectedSlot>> written;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (leftAlone.test(static_cast<std::size_t>(slot))) {
            report.ProblemWith(Problem::CannotReplace, SlotFileName(installDir, slot, SlotFile::Save));
        } else if (auto corrected = CorrectSlot(installDir, slot, buffers, report)) {
            written.push_back(std::move(corrected));
        }
    }
    std::vector<std::unique_ptr<CorrectedSlot>> flushed;
    for (auto& corrected : written) {
        if (corrected->work.Flush()) {
            flushed.push_back(std::move(corrected));
        } else {
            LeaveAsItWas(*corrected, Problem::CannotWrite, corrected->work.path(), report);
        }
    }
    written.clear();  // the work files that could not be flushed go
    const bool backupsLast = FlushDirectory(installDir);
    for (const auto& corrected : flushed) {
        if (!backupsLast || !corrected->work.CommitAs(corrected->save)) {
            LeaveAsItWas(*corrected, Problem::CannotReplace, corrected->save, report);
        }
    }
    FlushDirectory(installDir);
}
