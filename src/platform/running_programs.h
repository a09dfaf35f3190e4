#pragma once
// Programs running from the game's folder: the game, its launcher or its settings, any of which
// holds the read history and the saves in memory and writes them back when it saves or quits.
#include <string>
#include <vector>

// The full names of the program files, directly in the folder dir (which ends in a separator)
// and not in a folder below it, of the processes that run now, this one aside. A process whose
// program file cannot be read (another user's, a protected one) is passed over; where the
// processes cannot be listed at all, none is given.
std::vector<std::string> ProgramsRunningIn(const std::string& dir);
