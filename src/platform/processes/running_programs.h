#pragma once
// Programs running from the game's folder: the game, its launcher or its settings, any of which
// holds the read history and the saves in memory and writes them back when it saves or quits.
// On both systems every process is looked at, this one aside. Windows refuses to open another
// user's process or a protected one, and Linux to read another user's /proc/PID/exe and environ
// (Wine refuses neither): such a process is passed over, the others still looked at.
#include <functional>
#include <string>
#include <vector>

// What the system tells of the processes that run now: the seam at which a test puts the
// refusals Wine does not make.
struct ProcessQueries {
    // The processes that run now, this one aside; none where they cannot be listed.
    std::function<std::vector<unsigned long>()> list;
    // The full names of the program files a process may run from: on Windows its image;
    // natively its own program file and, for a Windows program that Wine runs, that program's
    // file through the process's own Wine prefix. None where the system will not tell.
    std::function<std::vector<std::string>(unsigned long id)> programFilesOf;
};

// What this system tells.
ProcessQueries SystemProcessQueries();

// The full names of the program files, directly in the folder dir (which ends in a separator)
// and not in a folder below it, of the processes that run now, this one aside. Folders are
// compared as the file system knows them (case, 8.3 short names, doubled separators and links
// make no difference).
std::vector<std::string> ProgramsRunningIn(const std::string& dir,
                                           const ProcessQueries& queries = SystemProcessQueries());
