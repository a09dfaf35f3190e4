/*
 * Reads HKEY_CURRENT_USER through the wide registry API and turns string values into UTF-8 cut at
 * their first zero character. %NAME% references are expanded with ExpandEnvironmentStringsW.
 */
#include "platform/registry/registry.h"

#include <windows.h>

#include <vector>

#include "platform/text/wide_win32.h"

RegistryValue QueryRegistryValue(const std::string& subkeyPath, const std::string& valueName) {
    RegistryValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(subkeyPath).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return value;
    }
    value.status = RegistryStatus::ValueNotRead;
    const std::wstring name = Wide(valueName);
    std::vector<BYTE> data(1024);
    DWORD type = 0;
    LONG result = ERROR_MORE_DATA;
    // The value may grow between the size query and the read: ask again until it fits.
    for (int attempt = 0; attempt < 4 && result == ERROR_MORE_DATA; ++attempt) {
        DWORD size = static_cast<DWORD>(data.size());
        result = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
        if (result == ERROR_MORE_DATA) {
            // On ERROR_MORE_DATA, size holds the length now needed; on success it holds the length
            // written, to which data is trimmed. Still too small after four tries, the value reads
            // as ValueNotRead.
            data.resize(size + 2);
        } else {
            data.resize(size);
        }
    }
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return value;
    value.status = RegistryStatus::ValueRead;
    value.isText = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
    value.expandable = type == REG_EXPAND_SZ;
    if (!value.isText) {
        value.bytes.assign(data.begin(), data.end());
        return value;
    }
    // The byte length is halved into UTF-16 units, dropping an odd last byte; a multi-string keeps
    // only its first string.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) CopyMemory(&text[0], data.data(), text.size() * sizeof(wchar_t));
    text.resize(text.find(L'\0') == std::wstring::npos ? text.size() : text.find(L'\0'));
    value.bytes = Utf8(text);
    return value;
}

std::string ExpandEnvironmentText(const std::string& text) {
    const std::wstring wide = Wide(text);
    // The variables may change between the size query and the expansion: ask again until it fits.
    std::wstring expanded(wide.size() + 1, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        // The returned count includes the terminating zero, and zero means failure, which returns
        // the text unexpanded. A count larger than the buffer resizes it and tries again, four
        // times at most.
        const DWORD needed = ExpandEnvironmentStringsW(wide.c_str(), &expanded[0],
                                                       static_cast<DWORD>(expanded.size()));
        if (needed == 0) return text;
        if (needed <= expanded.size()) {
            expanded.resize(needed - 1);  // without its zero character
            return Utf8(expanded);
        }
        expanded.assign(needed, L'\0');
    }
    return text;
}
