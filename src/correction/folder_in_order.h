#pragma once
// What a run that stopped part-way left in the game's folder, put in order before a run of
// either program works there.
#include <string>

#include "correction/game_files.h"

// Puts installDir (which ends in a path separator) in order, before any save is open: Windows
// takes away no name of a file that is open without sharing its deletion. The folder is read
// once for the saves' names and once for the history's.
// - The program's own temporary files of a removal that stopped (under Wine) go.
// - Work files (scrNNN.tmp, a backup being made scrNNN.old.tmp, and a history file's copy) go:
//   no save's or history's bytes are only there, and a new run writes its own.
// - A backup that is only its save's second name (a correction stopped before the corrected
//   save took the save's name) goes: the save is whole under its own name, and a backup that
//   changed with it when the game wrote it would be none.
// - Each swap of a save or read-history file and its backup that a run stopped in the middle of
//   is finished or undone, so that the two are a file and its backup again. A third name that holds the
//   file's bytes is a second name (or copy) made before anything moved: it goes. A third name
//   where there is no backup is the file that was, whose backup name was already taken away:
//   it becomes the backup. Anything else is nobody's to take away.
// - A slot with two names of one role that differ only in case (natively) is not touched.
// Nothing here is flushed: the caller's first flush of the folder records it. Gives the slots
// left with a third name, or with names that clash: they must be left alone, as must a history
// file left with a third name.
SlotSet PutFolderInOrder(const std::string& installDir);
