#pragma once
// Putting back the saves and the read history as they were before a correction. Every
// correction keeps the save it replaces as the slot's backup, scrNNN.old, and each history file
// under its name followed by ".old"; here a file and its backup change places, so that a second
// run changes them back.
#include <string>

#include "correction/game_files.h"
#include "correction/report.h"

// For each slot 0 to 255 of installDir (which ends in a path separator) that has both a save
// and a backup, swaps them: the backup becomes the save, the save the backup. A slot with only
// one of the two is left alone, in silence. Then the read history: for each history name with a
// file, a backup or both (see HistoryNames), the two are swapped the same way, and where one is
// missing the other takes its name: the history the correction set aside comes back, and a
// history written since becomes the backup. Tells report of each slot it swaps and of each file
// it cannot swap (one that cannot be read, or cannot take its new name); the others go on. At
// every moment each version of a file is on disk under the file's name, the backup's or the
// third name (scrNNN.swp, or the history file's name and ".swp"), which the next run of either
// program finishes or undoes. The slots in leftAlone (those PutFolderInOrder could not put in
// order), and history names still with a third name, are told as files that cannot be
// replaced, and not touched.
void RestoreBackups(const std::string& installDir, const SlotSet& leftAlone,
                    CorrectionReport& report);
