#pragma once
// The game's read-text history: the files that tell it which lines the player has seen.
#include <string>

#include "correction/report.h"

// Deletes every file of installDir (not its subdirectories) whose own name matches pattern
// (see MatchesWildcard), and tells report of each that is still there afterwards. Folders
// whose names match are no such files and stay silently. installDir ends in a path separator.
void DeleteMatchingFiles(const std::string& installDir, const std::string& pattern,
                         CorrectionReport& report);

// Deletes the read-history files, kReadHistoryPattern, from installDir; tells report of each
// that stays.
void PurgeReadHistory(const std::string& installDir, CorrectionReport& report);
