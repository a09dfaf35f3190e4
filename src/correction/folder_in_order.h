#pragma once
// What a run that stopped part-way left in the game's folder, put in order before a run of
// either program works there.
#include <string>

#include "correction/game_files.h"

// Puts installDir (which ends in a path separator) in order, before any save is open: Windows
// takes away no name of a file that is open without sharing its deletion. The folder is read
// once for the saves' names and once for the history's.
// - The program's own temporary files of a removal that stopped (under Wine) go.
// - Work files (scrNNN.tmp, and a history file's copy) go: no save's or history's bytes are
//   only there, and a new run writes its own.
// - Each swap of a save or read-history file and its backup that a run stopped in the middle of
//   is finished or undone, so that the two are a file and its backup again. A third name that holds the
//   file's bytes is a second name (or copy) made before anything moved: it goes. A third name
//   where there is no backup is the file that was, whose backup name was already taken away:
//   it becomes the backup. Anything else is nobody's to take away.
// Nothing here is flushed: the caller's first flush of the folder records it. Gives the slots
// left with a third name: they must be left alone, as must a history file left with one.
SlotSet PutFolderInOrder(const std::string& installDir);
