#include "correction/read_history.h"

#include "correction/game_files.h"
#include "platform/files/files.h"

void PurgeReadHistory(const std::string& installDir, CorrectionReport& report) {
    for (const std::string& name : ListHistoryFiles(installDir).current) {
        const KeptNames names = HistoryNames(installDir, name);
        // A third name the next run could not put in order holds a version of its own, which
        // the backup's name may be the only other name of. A read-only file, or backup, is one
        // the player may have made so on purpose; Windows would not have deleted it either.
        const bool keep = Exists(names.third) || IsReadOnly(names.current) ||
                          IsReadOnly(names.backup);
        // A history file that stays would tell the game the player has read what it holds.
        if (keep || !MoveIntoPlace(names.current, names.backup)) {
            report.ProblemWith(Problem::CannotDelete, names.current);
        }
    }
}
