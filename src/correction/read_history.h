#pragma once
// The game's read-text history: the files that tell it which lines the player has seen.
#include <string>

#include "correction/report.h"

// Deletes every file of installDir (not its subdirectories) whose own name matches pattern
// (see MatchesWildcard). Directories, and files that cannot be deleted, stay silently.
// installDir ends in a path separator.
void DeleteMatchingFiles(const std::string& installDir, const std::string& pattern);

// Deletes the read-history files, kReadHistoryPattern, from installDir.
void PurgeReadHistory(const std::string& installDir, CorrectionReport& report);
