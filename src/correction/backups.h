#pragma once
// Putting back the saves as they were before a correction. Every correction keeps the save it
// replaces as the slot's backup, scrNNN.old; here the save and its backup change places, so
// that a second run changes them back.
#include <string>

#include "correction/report.h"

// For each slot 0 to 255 of installDir (which ends in a path separator) that has both a save
// and a backup, swaps them: the backup becomes the save, the save the backup. A slot with only
// one of the two is left alone, in silence. Tells report of each slot it swaps and of each it
// cannot (a file that cannot be read, or cannot take its new name); the others go on. At every
// moment each of the two files is on disk as the save, the backup, or the slot's third name
// scrNNN.swp, which the next run of either program finishes or undoes.
void RestoreBackups(const std::string& installDir, CorrectionReport& report);

// Finishes or undoes a swap of the slot's save and backup that a run stopped in the middle of,
// so that the slot is a save and its backup again. A third name beside the backup is a second
// name (or copy) of the save, made before anything moved: it goes. A third name without the
// backup is the save that was, whose backup name was already taken away: it becomes the backup.
// True when the slot holds no third name afterwards; false when it must be left alone.
bool FinishInterruptedSwap(const std::string& installDir, int slot);
