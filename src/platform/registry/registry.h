#pragma once
// Read-only access to the current user's registry, HKEY_CURRENT_USER: the real one on Windows,
// Wine's user.reg elsewhere, so that a game installed under Wine is found by the native tool too.
// On both a key that cannot be opened, or a value that cannot be read, reads as none; Windows
// may refuse a key to this user, which user.reg, a file of the user's own, never does.
#include <string>

enum class RegistryStatus {
    KeyNotOpened,  // the key does not exist or cannot be opened for reading
    ValueNotRead,  // the key opened, but the value is absent or unreadable
    ValueRead,
};

struct RegistryValue {
    RegistryStatus status = RegistryStatus::KeyNotOpened;
    // A string value (plain, expandable or multi-string) is text: its UTF-8, up to its first
    // zero character. Any other type is raw bytes, exactly as stored.
    bool isText = false;
    // An expandable string (REG_EXPAND_SZ): its %NAME% references stand for environment
    // variables, see ExpandEnvironmentText.
    bool expandable = false;
    std::string bytes;
};

// Opens subkeyPath under HKEY_CURRENT_USER with read access, reads valueName whole, whatever
// its size, and closes the key. Never writes to the registry.
RegistryValue QueryRegistryValue(const std::string& subkeyPath, const std::string& valueName);

// The text with each %NAME% replaced by the process's environment variable NAME, as Windows
// expands an expandable registry value (UTF-8 in and out). A name that is not set stays as
// written, its percent signs too.
std::string ExpandEnvironmentText(const std::string& text);
