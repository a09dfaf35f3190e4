// Holds a file open until the marker file it creates is deleted, as a running game, a backup
// tool or a writer of the save may:
//   hold_file FILE MARKER           open for reading and writing, sharing nothing
//   hold_file FILE writing MARKER   open for writing, sharing reads and writes (a game saving)
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && argc != 4) return 2;
    const bool writing = argc == 4 && std::wcscmp(argv[2], L"writing") == 0;
    const wchar_t* const markerFile = argv[argc - 1];
    const HANDLE held =
        CreateFileW(argv[1], writing ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE,
                    writing ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 1;
    const HANDLE marker = CreateFileW(markerFile, GENERIC_WRITE, FILE_SHARE_DELETE | FILE_SHARE_READ,
                                      nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(marker);
    for (int waited = 0; waited < 600 && GetFileAttributesW(markerFile) != INVALID_FILE_ATTRIBUTES;
         ++waited) {
        Sleep(100);
    }
    CloseHandle(held);
    return 0;
}
