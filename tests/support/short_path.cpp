// Prints the 8.3 short form of a path, as an old installer may have recorded it:
//   short_path PATH
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    const DWORD length = GetShortPathNameW(argv[1], nullptr, 0);
    if (length == 0) return 1;
    std::wstring shortPath(length, L'\0');
    const DWORD written = GetShortPathNameW(argv[1], &shortPath[0], length);
    if (written == 0 || written >= length) return 1;
    shortPath.resize(written);
    const int size = WideCharToMultiByte(CP_UTF8, 0, shortPath.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, shortPath.c_str(), -1, &utf8[0], size, nullptr, nullptr);
    std::fputs(utf8.c_str(), stdout);
    return 0;
}
