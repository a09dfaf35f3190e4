#pragma once
// Putting back the saves as they were before a correction. Every correction keeps the save it
// replaces as the slot's backup, scrNNN.old; here the save and its backup change places, so
// that a second run changes them back.
#include <string>

#include "correction/game_files.h"
#include "correction/report.h"

// For each slot 0 to 255 of installDir (which ends in a path separator) that has both a save
// and a backup, swaps them: the backup becomes the save, the save the backup. A slot with only
// one of the two is left alone, in silence. Tells report of each slot it swaps and of each it
// cannot (a file that cannot be read, or cannot take its new name); the others go on. At every
// moment each of the two files is on disk as the save, the backup, or the slot's third name
// scrNNN.swp, which the next run of either program finishes or undoes. The slots in leftAlone
// (those PutFolderInOrder could not put in order) are told as saves that cannot be replaced,
// and not touched.
void RestoreBackups(const std::string& installDir, const SlotSet& leftAlone,
                    CorrectionReport& report);
