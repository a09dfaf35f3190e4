#pragma once
// Rewinds every save slot of the installation to the start of its chapter.
#include <string>

#include "correction/game_files.h"
#include "correction/report.h"

// For each slot 0 to 255 whose save scrNNN.sav exists in installDir (which ends in a path
// separator): writes the corrected save to scrNNN.tmp, keeps the save as it was as scrNNN.old
// (replacing an older backup) and puts the corrected save in its place. At every moment
// scrNNN.sav holds either the save as it was or the whole corrected save. Tells report of each
// slot it corrects and of each problem; a problem with one slot leaves that slot's save as it
// was and the later slots go on. The slots in leftAlone (those PutFolderInOrder could not put in
// order) are told as saves that cannot be replaced, and not touched.
void CorrectSaveSlots(const std::string& installDir, const SlotSet& leftAlone,
                      CorrectionReport& report);
