#pragma once
// Where Wine keeps the current user's registry and drive letters: $WINEPREFIX, or ~/.wine as
// Wine itself defaults to.
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// The prefix of a process with these variables (null where unset), run by user.
inline std::string WinePrefixOf(const char* prefix, const char* home, uid_t user) {
    if (prefix != nullptr && *prefix != '\0') return prefix;
    if (home == nullptr || *home == '\0') {
        const passwd* entry = getpwuid(user);
        home = entry != nullptr ? entry->pw_dir : "";
    }
    return std::string(home) + "/.wine";
}

// This process's prefix.
inline std::string WinePrefix() {
    return WinePrefixOf(std::getenv("WINEPREFIX"), std::getenv("HOME"), getuid());
}

// The file a full Windows path (see IsFullWindowsPath) names in a prefix, as Wine opens it
// there: through the prefix's drives, and a UNC path through its dosdevices/unc.
std::string NativePathInPrefix(const std::string& prefix, const std::string& windowsPath);
