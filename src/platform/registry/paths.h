#pragma once
// How this platform names files: the separator put between a directory and a file name, and
// how the Windows path the game's installer recorded becomes a path this program can open. On
// Windows the path itself; natively through the Wine prefix's drives, as Wine opens it.
#include <string>

extern const char kPathSeparator[];

// The folder a path names a file in: everything before its last separator ("/" or "\\"), or
// "." when it has none.
std::string DirectoryOf(const std::string& path);

// True if windowsPath is a full path as an installer records one: a drive letter with its root
// ("C:\", "C:\Games\Orvane") or a UNC path naming a server and a share
// ("\\server\share\Orvane"); either separator. Anything else (".", "Orvane", ".\Orvane",
// "C:Orvane", "\Orvane") names a folder only relative to where a program was started, and the
// device namespaces ("\\?\", "\\.\") are no installer's.
bool IsFullWindowsPath(const std::string& windowsPath);

// The directory that a full Windows path (see IsFullWindowsPath) names, as this platform spells
// it: the path itself on Windows; natively through the Wine prefix's drives, and a UNC path
// through its dosdevices/unc, as Wine opens them. ".." never climbs above the drive's root or
// the share. No separator is added at the end.
std::string NativeInstallPath(const std::string& windowsPath);

// True if a file's own name (UTF-8) matches pattern under Windows' wildcard rules: '?' one
// character (one code point, of any length), '*' any run of characters, ASCII letters compared
// without case, other characters exactly. The pattern's literal characters are ASCII. Windows' own search would
// also offer names whose 8.3 short name matches; this decides by the long name alone, the same
// on every platform.
bool MatchesWildcard(const std::string& name, const std::string& pattern);
