#include "correction/save_slots.h"

#include "correction/backups.h"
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

// The save, open for reading until Close or until it goes. Only ever read: nothing of the
// player's can be lost by closing it.
struct OpenSave : ReadStream {
    void Close() {
        if (stream != nullptr) std::fclose(stream);
        stream = nullptr;
    }
    ~OpenSave() { Close(); }
};

// The save's own name never holds anything but a whole save: the corrected copy is written to
// the work file and flushed, the save is kept as the backup, and only then does the copy take
// the save's name, in one step.
void CorrectSlot(const std::string& installDir, int slot, SaveBuffers& buffers,
                 CorrectionReport& report) {
    const std::string save = SlotFileName(installDir, slot, SlotFile::Save);
    OpenSave opened;
    switch (OpenForReading(save, opened)) {
        case OpenResult::Missing: return;  // an empty slot
        case OpenResult::Failed: report.ProblemWith(Problem::CannotRead, save); return;
        case OpenResult::Opened: break;
    }
    // Windows refuses to replace a read-only save; better to say so before anything is written.
    if (opened.readOnly) {
        report.ProblemWith(Problem::CannotReplace, save);
        return;
    }
    WorkFile work(SlotFileName(installDir, slot, SlotFile::Work));
    if (work.stream() == nullptr) {
        report.ProblemWith(Problem::CannotCreate, work.path());
        return;
    }
    report.WorkingOnSlot(slot);
    const CorrectionResult result = CorrectSaveStream(opened.stream, work.stream(), buffers);
    opened.Close();  // Windows replaces no file that is open without sharing its deletion
    const bool workComplete = work.CloseDurably();
    if (result != CorrectionResult::Corrected || !workComplete) {
        ReportFailedCopy(result, save, work.path(), report);
        return;
    }
    if (!work.CommitKeepingBackup(save, SlotFileName(installDir, slot, SlotFile::Backup))) {
        report.ProblemWith(Problem::CannotReplace, save);
    }
}

}  // namespace

void CorrectSaveSlots(const std::string& installDir, CorrectionReport& report) {
    // A swap of a save and its backup that a run of the restore program stopped in the middle
    // of is finished or undone first, before any save is open (Windows takes away no name of a
    // file that is open without sharing its deletion): the backup a correction makes takes the
    // backup's name. A slot whose third name must stay is not corrected.
    const SlotSet leftAlone = FinishInterruptedSwaps(installDir);
    SaveBuffers buffers;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (leftAlone.test(static_cast<std::size_t>(slot))) {
            report.ProblemWith(Problem::CannotReplace, SlotFileName(installDir, slot, SlotFile::Save));
        } else {
            CorrectSlot(installDir, slot, buffers, report);
        }
    }
    // The replaces reach the disk here, together; until then each save's name still holds the
    // save as it was, and its backup is already on disk. A failed flush costs nothing more.
    FlushDirectory(installDir);
}
