#pragma once
// Putting back the saves as they were before a correction. Every correction keeps the save it
// replaces as the slot's backup, scrNNN.old; here the save and its backup change places, so
// that a second run changes them back.
#include <bitset>
#include <string>

#include "correction/game_files.h"
#include "correction/report.h"

// For each slot 0 to 255 of installDir (which ends in a path separator) that has both a save
// and a backup, swaps them: the backup becomes the save, the save the backup. A slot with only
// one of the two is left alone, in silence. Tells report of each slot it swaps and of each it
// cannot (a file that cannot be read, or cannot take its new name); the others go on. At every
// moment each of the two files is on disk as the save, the backup, or the slot's third name
// scrNNN.swp, which the next run of either program finishes or undoes.
void RestoreBackups(const std::string& installDir, CorrectionReport& report);

// The slots of an installation, one bit each.
using SlotSet = std::bitset<kSlotCount>;

// Finishes or undoes each swap of a slot's save and backup that a run stopped in the middle of,
// so that every slot is a save and its backup again; the folder is read once to find them. A
// third name that holds the save's bytes is a second name (or copy) made before anything
// moved: it goes. A third name where there is no backup is the save that was, whose backup
// name was already taken away: it becomes the backup. Anything else is nobody's to take away.
// Gives the slots left with a third name: they must be left alone.
SlotSet FinishInterruptedSwaps(const std::string& installDir);
