#pragma once
// How this platform names files: the separator put between a directory and a file name, and
// how the Windows path the game's installer recorded becomes a path this program can open.
#include <string>

extern const char kPathSeparator[];

// The directory that the registry's Windows path names, as this platform spells it; the path
// itself on Windows. No separator is added at the end.
std::string NativeInstallPath(const std::string& windowsPath);

// True if a file's own name (UTF-8) matches pattern under Windows' wildcard rules: '?' one
// character (one code point, of any length), '*' any run of characters, ASCII letters compared
// without case, other characters exactly. The pattern's literal characters are ASCII. Windows' own search would
// also offer names whose 8.3 short name matches; this decides by the long name alone, the same
// on every platform.
bool MatchesWildcard(const std::string& name, const std::string& pattern);
