#pragma once
// The game's read-text history: the files that tell it which lines the player has seen.
#include <string>

#include "correction/report.h"

// Takes every read-history file (kReadHistoryPattern) out of the game's sight: each file of
// installDir (not its subdirectories; installDir ends in a path separator) whose own name
// matches is renamed to its backup name (see HistoryNames), in one step that replaces the
// backup of an earlier run, so that the restore program can give it back. A file that is
// read-only, held open, has a read-only backup or one that is a folder in its way, or is left
// in the middle of a swap stays, and report is told of it. Folders whose names match are no
// such files and stay silently.
void PurgeReadHistory(const std::string& installDir, CorrectionReport& report);
