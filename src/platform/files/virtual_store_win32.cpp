#include "platform/files/virtual_store.h"

#include <windows.h>

#include "platform/files/files.h"
#include "platform/text/wide_win32.h"

namespace {

bool ProcessIsVirtualized() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD virtualized = 0;
    DWORD size = 0;
    const bool known = GetTokenInformation(token, TokenVirtualizationEnabled, &virtualized,
                                           sizeof virtualized, &size) != 0;
    CloseHandle(token);
    return known && virtualized != 0;
}

// A UAC policy of HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\System, in the
// registry's 64-bit view whatever this program's; Windows takes an absent value as 1.
bool PolicyOn(const wchar_t* name) {
    DWORD value = 1;
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE,
                     L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", name,
                     RRF_RT_REG_DWORD | RRF_SUBKEY_WOW6464KEY, nullptr, &value,
                     &size) != ERROR_SUCCESS) {
        return true;
    }
    return value != 0;
}

std::string LocalAppData() {
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (length == 0) return std::string();
    std::wstring value(length, L'\0');
    value.resize(GetEnvironmentVariableW(L"LOCALAPPDATA", &value[0], length));
    return Utf8(value);
}

// The path with every 8.3 short name (C:\PROGRA~2) in its long form, as the VirtualStore names
// its folders; the path as it was when Windows cannot tell.
std::string LongPath(const std::string& path) {
    const std::wstring wide = Wide(path);
    const DWORD length = GetLongPathNameW(wide.c_str(), nullptr, 0);
    if (length == 0) return path;
    std::wstring longPath(length, L'\0');
    const DWORD written = GetLongPathNameW(wide.c_str(), &longPath[0], length);
    if (written == 0 || written >= length) return path;
    longPath.resize(written);
    return Utf8(longPath);
}

}  // namespace

std::string HiddenVirtualStore(const std::string& installDir) {
    const std::string path = LongPath(installDir);
    const bool onDrive =
        path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    const Virtualization state{PolicyOn(L"EnableLUA"), PolicyOn(L"EnableVirtualization"),
                               ProcessIsVirtualized()};
    if (!onDrive || !MissesVirtualStore(state)) return std::string();
    const std::string localAppData = LocalAppData();
    if (localAppData.empty()) return std::string();
    // The folder as the player would look for it, without installDir's added separator.
    std::string twin = localAppData + "\\VirtualStore" + path.substr(2);
    while (twin.back() == '\\' || twin.back() == '/') twin.pop_back();
    return IsDirectory(twin) ? twin : std::string();
}
