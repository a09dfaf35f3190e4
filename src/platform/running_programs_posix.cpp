#include "platform/running_programs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/paths.h"
#include "platform/wine_prefix_posix.h"

namespace {

// What a /proc file holds; empty when this user may not read it.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A variable of a process's environment: the NUL-separated NAME=VALUE of /proc/PID/environ.
const char* VariableOf(const std::string& environment, const std::string& name) {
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

// True when the file lies directly in the folder: its own folder is the same one, however either
// is named.
bool LiesIn(const std::string& file, const struct stat& folder) {
    const std::size_t end = file.rfind('/');
    struct stat own;
    return end != std::string::npos && stat(file.substr(0, end + 1).c_str(), &own) == 0 &&
           own.st_dev == folder.st_dev && own.st_ino == folder.st_ino;
}

// A native program's file, as the system links it.
std::string NativeProgramOf(const std::string& process) {
    std::string link(4096, '\0');
    const ssize_t size = readlink((process + "/exe").c_str(), &link[0], link.size());
    return size > 0 ? link.substr(0, static_cast<std::size_t>(size)) : std::string();
}

// A Windows program run by Wine: the process's program file is Wine's loader, and its command
// line begins with the program's Windows name (Z:\games\orvane\game.exe), which names a file
// through that process's own prefix.
std::string WindowsProgramOf(const std::string& process) {
    const std::string commandLine = ReadAll(process + "/cmdline");
    const std::string program = commandLine.substr(0, commandLine.find('\0'));
    if (!IsFullWindowsPath(program)) return std::string();
    struct stat owner;
    if (stat(process.c_str(), &owner) != 0) return std::string();
    const std::string environment = ReadAll(process + "/environ");
    return NativePathInPrefix(WinePrefixOf(VariableOf(environment, "WINEPREFIX"),
                                           VariableOf(environment, "HOME"), owner.st_uid),
                              program);
}

}  // namespace

std::vector<std::string> ProgramsRunningIn(const std::string& dir) {
    std::vector<std::string> running;
    struct stat game;
    const std::unique_ptr<DIR, int (*)(DIR*)> processes(opendir("/proc"), closedir);
    if (stat(dir.c_str(), &game) != 0 || !processes) return running;
    const std::string self = std::to_string(getpid());
    while (const dirent* entry = readdir(processes.get())) {
        const std::string id = entry->d_name;
        if (id.find_first_not_of("0123456789") != std::string::npos || id == self) continue;
        const std::string process = "/proc/" + id;
        const std::string native = NativeProgramOf(process);
        if (!native.empty() && LiesIn(native, game)) {
            running.push_back(native);
            continue;
        }
        const std::string windows = WindowsProgramOf(process);
        if (!windows.empty() && LiesIn(windows, game)) running.push_back(windows);
    }
    return running;
}
