/*
 * Lists every process in a Toolhelp snapshot except this one. Each is given the full image name
 * that a limited-information query returns, converted by Utf8; a process that cannot be opened or
 * queried gives none.
 */
#include "platform/processes/running_programs.h"

#include <windows.h>
#include <tlhelp32.h>

#include <memory>

#include "platform/text/wide_win32.h"

namespace {

using Handle = std::unique_ptr<void, decltype(&CloseHandle)>;

// The process's program file, or empty when this user may not ask (another user's process, a
// protected one, the system's idle process).
std::wstring ProgramFileOf(DWORD processId) {
    const Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId),
                         CloseHandle);
    if (process == nullptr) return std::wstring();
    std::wstring name(32768, L'\0');  // the longest path Windows has
    DWORD size = static_cast<DWORD>(name.size());
    // size goes in as the buffer's capacity in characters and comes back as the count written
    // without the terminating zero, which resize keeps.
    if (!QueryFullProcessImageNameW(process.get(), 0, &name[0], &size)) return std::wstring();
    name.resize(size);
    return name;
}

}  // namespace

ProcessQueries SystemProcessQueries() {
    ProcessQueries queries;
    queries.list = [] {
        std::vector<unsigned long> ids;
        const Handle processes(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0), CloseHandle);
        if (processes.get() == INVALID_HANDLE_VALUE) return ids;
        PROCESSENTRY32W entry;
        // Process32FirstW requires dwSize to be set before the first call.
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(processes.get(), &entry); more;
             more = Process32NextW(processes.get(), &entry)) {
            if (entry.th32ProcessID != GetCurrentProcessId()) ids.push_back(entry.th32ProcessID);
        }
        return ids;
    };
    queries.programFilesOf = [](unsigned long id) {
        const std::wstring program = ProgramFileOf(static_cast<DWORD>(id));
        return program.empty() ? std::vector<std::string>() : std::vector<std::string>{Utf8(program)};
    };
    return queries;
}
