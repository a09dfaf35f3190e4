/*
 * Lists the other processes by the numeric entries of /proc and names up to two program files for
 * each. The first is the target of its exe link. The second, when its command line starts with a
 * full Windows path, is that path opened in the Wine prefix picked by the process's own
 * environment and owner. ReadProcessFile reads cmdline and environ whole or not at all, so a
 * cut-off file is never parsed.
 */
#include "platform/processes/running_programs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/processes/process_files_posix.h"
#include "platform/registry/paths.h"
#include "platform/registry/wine_prefix_posix.h"

namespace {

// A variable of a process's environment: the NUL-separated NAME=VALUE of /proc/PID/environ.
const char* VariableOf(const std::string& environment, const std::string& name) {
    // Matches only at the start of an entry: for HOME=/h, NUL, WINEPREFIX=/p the search for
    // WINEPREFIX skips past the first NUL and returns a pointer to /p, valid only while
    // environment lives.
    const std::string wanted = name + "=";
    std::size_t at = 0;
    while (at < environment.size()) {
        if (environment.compare(at, wanted.size(), wanted) == 0) {
            return environment.c_str() + at + wanted.size();
        }
        at = environment.find('\0', at);
        if (at == std::string::npos) break;
        ++at;
    }
    return nullptr;
}

// A native program's file, as the system links it.
std::string NativeProgramOf(const std::string& process) {
    std::string link(4096, '\0');
    // readlink adds no terminating zero, so only the returned count of bytes is kept; a refused
    // read, as for another user's process, gives empty.
    const ssize_t size = readlink((process + "/exe").c_str(), &link[0], link.size());
    return size > 0 ? link.substr(0, static_cast<std::size_t>(size)) : std::string();
}

// A Windows program run by Wine: the process's program file is Wine's loader, and its command
// line begins with the program's Windows name (Z:\games\orvane\game.exe), which names a file
// through that process's own prefix.
std::string WindowsProgramOf(const std::string& process) {
    const std::string commandLine = ReadProcessFile(process + "/cmdline");
    const std::string program = commandLine.substr(0, commandLine.find('\0'));
    // A native program's command line, such as /usr/bin/app, is no full Windows path and stops
    // here.
    if (!IsFullWindowsPath(program)) return std::string();
    struct stat owner;
    // The owner of /proc/PID is the process's user, whose home directory is used when its
    // environment sets neither WINEPREFIX nor HOME.
    if (stat(process.c_str(), &owner) != 0) return std::string();
    const std::string environment = ReadProcessFile(process + "/environ");
    return NativePathInPrefix(WinePrefixOf(VariableOf(environment, "WINEPREFIX"),
                                           VariableOf(environment, "HOME"), owner.st_uid),
                              program);
}

}  // namespace

std::string ReadProcessFile(const std::string& path) {
    std::string text;
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(file, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            text.clear();  // a piece of a command line would name another file
            break;
        }
    }
    close(file);
    return text;
}

ProcessQueries SystemProcessQueries() {
    ProcessQueries queries;
    queries.list = [] {
        std::vector<unsigned long> ids;
        const std::unique_ptr<DIR, int (*)(DIR*)> processes(opendir("/proc"), closedir);
        if (!processes) return ids;
        const unsigned long self = static_cast<unsigned long>(getpid());
        while (const dirent* entry = readdir(processes.get())) {
            const std::string id = entry->d_name;
            if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
            const unsigned long number = std::strtoul(id.c_str(), nullptr, 10);
            if (number != self) ids.push_back(number);
        }
        return ids;
    };
    queries.programFilesOf = [](unsigned long id) {
        const std::string process = "/proc/" + std::to_string(id);
        std::vector<std::string> programs;
        // The native file comes first; ProgramsRunningIn stops at the first one that lies in the
        // folder.
        for (const std::string& program : {NativeProgramOf(process), WindowsProgramOf(process)}) {
            if (!program.empty()) programs.push_back(program);
        }
        return programs;
    };
    return queries;
}
