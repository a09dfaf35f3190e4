#include "correction/save_slots.h"

#include "correction/game_files.h"
#include "correction/save_stream.h"
#include "platform/files.h"

namespace {

// Puts the corrected work file in the save's place, keeping the save as the backup. The save's
// own name is never without a whole save: the backup is a second name for the save, and the
// corrected file then takes the save's name in one step.
void CommitCorrectedSave(const std::string& save, const std::string& work,
                         const std::string& backup, CorrectionReport& report) {
    RemoveFile(backup);  // the backup of an earlier run gives way; if it cannot, linking fails
    bool backupSharesSave = false;
    switch (LinkFile(save, backup)) {
        case LinkResult::Linked: backupSharesSave = true; break;
        case LinkResult::Unsupported:
            if (CopyFileNoReplace(save, backup)) break;
            [[fallthrough]];
        case LinkResult::DestinationExists:
        case LinkResult::Failed:
            RemoveFile(work);
            report.ProblemWith(Problem::CannotReplace, save);
            return;
    }
    if (!MoveIntoPlace(work, save)) {
        RemoveFile(work);
        // A second name of a save that stays in use is no backup: the game rewrites it in place.
        if (backupSharesSave) RemoveFile(backup);
        report.ProblemWith(Problem::CannotReplace, save);
    }
}

void ReportFailedCopy(CorrectionResult result, const std::string& save, const std::string& work,
                      CorrectionReport& report) {
    switch (result) {
        case CorrectionResult::Damaged: report.ProblemWith(Problem::Damaged, save); return;
        case CorrectionResult::ReadFailed: report.ProblemWith(Problem::CannotRead, save); return;
        case CorrectionResult::WriteFailed:
        case CorrectionResult::Corrected: report.ProblemWith(Problem::CannotWrite, work); return;
    }
}

void CorrectSlot(const std::string& installDir, int slot, CorrectionReport& report) {
    const std::string save = SlotFileName(installDir, slot, SlotFile::Save);
    const std::string work = SlotFileName(installDir, slot, SlotFile::Work);
    const std::string backup = SlotFileName(installDir, slot, SlotFile::Backup);

    std::FILE* saveStream = nullptr;
    switch (OpenForReading(save, saveStream)) {
        case OpenResult::Missing: return;  // an empty slot
        case OpenResult::Failed: report.ProblemWith(Problem::CannotRead, save); return;
        case OpenResult::Opened: break;
    }
    // Windows refuses to replace a read-only save; better to say so before anything is written.
    if (IsReadOnly(save)) {
        std::fclose(saveStream);
        report.ProblemWith(Problem::CannotReplace, save);
        return;
    }
    // A work file left by a run that stopped goes first; the new one is always created afresh,
    // so that a link of that name can never send the corrected save elsewhere.
    RemoveFile(work);
    std::FILE* workStream = CreateNewFile(work);
    if (workStream == nullptr) {
        std::fclose(saveStream);
        report.ProblemWith(Problem::CannotCreate, work);
        return;
    }
    report.CorrectingSlot(slot);
    const CorrectionResult result = CorrectSaveStream(saveStream, workStream);
    std::fclose(saveStream);  // only read from: nothing of the player's can be lost here
    const bool workComplete = CloseDurably(workStream);
    if (result != CorrectionResult::Corrected || !workComplete) {
        RemoveFile(work);
        ReportFailedCopy(result, save, work, report);
        return;
    }
    CommitCorrectedSave(save, work, backup, report);
}

}  // namespace

void CorrectSaveSlots(const std::string& installDir, CorrectionReport& report) {
    for (int slot = 0; slot < kSlotCount; ++slot) CorrectSlot(installDir, slot, report);
    // The replaces reach the disk here, together; until then each save's name still holds the
    // save as it was, and its backup is already on disk. A failed flush costs nothing more.
    FlushDirectory(installDir);
}
