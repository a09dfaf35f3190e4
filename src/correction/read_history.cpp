#include "correction/read_history.h"

#include "correction/game_files.h"
#include "platform/directory_listing.h"
#include "platform/files.h"
#include "platform/paths.h"

void DeleteMatchingFiles(const std::string& installDir, const std::string& pattern,
                         CorrectionReport& report) {
    for (const DirectoryEntry& entry : ListDirectory(installDir)) {
        if (entry.isDirectory || !MatchesWildcard(entry.name, pattern)) continue;
        const std::string path = installDir + entry.name;
        // A history file that stays would tell the game the player has read what it holds.
        if (!RemoveFile(path)) report.ProblemWith(Problem::CannotDelete, path);
    }
}

void PurgeReadHistory(const std::string& installDir, CorrectionReport& report) {
    DeleteMatchingFiles(installDir, kReadHistoryPattern, report);
}
