#include "platform/registry/paths.h"

#include <dirent.h>
#include <strings.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/files/files.h"
#include "platform/registry/wine_prefix_posix.h"

const char kPathSeparator[] = "/";

namespace {

// Wine opens a Windows path on a case-sensitive file system by taking each component as it
// stands or else the entry whose name differs only in case.
std::string FindComponent(const std::string& directory, const std::string& name) {
    if (Exists(directory + "/" + name)) return name;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.empty() ? "/" : directory.c_str()),
                                           closedir);
    if (!dir) return name;
    while (const dirent* entry = readdir(dir.get())) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) return entry->d_name;
    }
    return name;
}

std::string DriveRoot(const std::string& prefix, char letter) {
    const char lower = static_cast<char>(letter | 0x20);
    const std::string link = prefix + "/dosdevices/" + lower + ":";
    std::unique_ptr<char, void (*)(void*)> resolved(realpath(link.c_str(), nullptr), std::free);
    if (!resolved) return link;
    const std::string root = resolved.get();
    return root == "/" ? std::string() : root;
}

}  // namespace

std::string NativeInstallPath(const std::string& windowsPath) {
    return NativePathInPrefix(WinePrefix(), windowsPath);
}

std::string NativePathInPrefix(const std::string& prefix, const std::string& windowsPath) {
    std::string path;
    std::size_t pos = 0;
    // How many components after the root name the drive or the share itself: ".." stops there,
    // as Windows never climbs above a drive's root or a share.
    int fixed = 0;
    if (windowsPath.size() >= 2 && windowsPath[1] == ':') {
        path = DriveRoot(prefix, windowsPath[0]);
        pos = 2;
    } else {
        // \\server\share\... : Wine keeps the network's names under dosdevices/unc.
        path = prefix + "/dosdevices/unc";
        fixed = 2;
    }
    std::vector<std::size_t> starts;  // where each component after the root begins in path
    while (pos <= windowsPath.size()) {
        std::size_t end = windowsPath.find_first_of("\\/", pos);
        if (end == std::string::npos) end = windowsPath.size();
        const std::string component = windowsPath.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            if (starts.size() > static_cast<std::size_t>(fixed)) {
                path.erase(starts.back());
                starts.pop_back();
            }
            continue;
        }
        starts.push_back(path.size());
        path += "/" + FindComponent(path, component);
    }
    return path.empty() ? "/" : path;
}
