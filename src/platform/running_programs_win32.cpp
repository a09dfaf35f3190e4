#include "platform/running_programs.h"

#include <windows.h>
#include <tlhelp32.h>

#include <memory>

#include "platform/wide_win32.h"

namespace {

using Handle = std::unique_ptr<void, decltype(&CloseHandle)>;

// A folder as the file system knows it: every name that leads to it (in another case, by its
// 8.3 short name, with doubled separators) leads to the same volume and index.
struct FolderId {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    bool known = false;
    bool operator==(const FolderId& other) const {
        return known && other.known && volume == other.volume && indexHigh == other.indexHigh &&
               indexLow == other.indexLow;
    }
};

FolderId IdOf(const std::wstring& folder) {
    FolderId id;
    const Handle opened(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr),
                        CloseHandle);
    BY_HANDLE_FILE_INFORMATION info;
    if (opened.get() == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(opened.get(), &info)) {
        return id;
    }
    id.volume = info.dwVolumeSerialNumber;
    id.indexHigh = info.nFileIndexHigh;
    id.indexLow = info.nFileIndexLow;
    id.known = true;
    return id;
}

// The process's program file, or empty when this user may not ask (another user's process, a
// protected one, the system's idle process).
std::wstring ProgramFileOf(DWORD processId) {
    const Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId),
                         CloseHandle);
    if (process == nullptr) return std::wstring();
    std::wstring name(32768, L'\0');  // the longest path Windows has
    DWORD size = static_cast<DWORD>(name.size());
    if (!QueryFullProcessImageNameW(process.get(), 0, &name[0], &size)) return std::wstring();
    name.resize(size);
    return name;
}

}  // namespace

std::vector<std::string> ProgramsRunningIn(const std::string& dir) {
    std::vector<std::string> running;
    const FolderId game = IdOf(Wide(dir));
    const Handle processes(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0), CloseHandle);
    if (!game.known || processes.get() == INVALID_HANDLE_VALUE) return running;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(processes.get(), &entry); more;
         more = Process32NextW(processes.get(), &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) continue;
        const std::wstring program = ProgramFileOf(entry.th32ProcessID);
        const std::size_t end = program.rfind(L'\\');
        if (end == std::wstring::npos) continue;
        if (IdOf(program.substr(0, end + 1)) == game) running.push_back(Utf8(program));
    }
    return running;
}
