#pragma once
// Where the game is installed, as its installer recorded it in the current user's registry.
#include <string>

// The value valueName of the key subkeyPath under HKEY_CURRENT_USER, as UTF-8 text up to its
// first zero byte. Judged as a Japanese system's ANSI query judges it: the
// value may take at most 1024 bytes (a string as its CP932 bytes with their zero byte), and a
// value of another type is taken as CP932 bytes, whatever its type. An expandable string is
// expanded from the environment (the limit is the stored value's). Empty when the key cannot
// be opened or the value cannot be read (absent, or larger than 1024 bytes).
std::string ReadRegistryString(const std::string& subkeyPath, const std::string& valueName);

// The installation directory from HKEY_CURRENT_USER\Software\Quilmo\Orvane, value InstallDir,
// as this platform spells it, followed by one added path separator; empty when the game is not
// installed: no key, no value, an empty value, a value that is no full path (a drive letter with
// its root, or a UNC path), or a value that names no folder.
std::string LookUpInstallDir();
