#include "correction/read_history.h"

#include "correction/game_files.h"
#include "platform/directory_listing.h"
#include "platform/files.h"
#include "platform/paths.h"

void DeleteMatchingFiles(const std::string& installDir, const std::string& pattern) {
    for (const DirectoryEntry& entry : ListDirectory(installDir)) {
        if (entry.isDirectory || !MatchesWildcard(entry.name, pattern)) continue;
        RemoveFile(installDir + entry.name);
    }
}

void PurgeReadHistory(const std::string& installDir, CorrectionReport&) {
    DeleteMatchingFiles(installDir, kReadHistoryPattern);
}
