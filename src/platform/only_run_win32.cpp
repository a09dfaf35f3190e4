#include "platform/only_run.h"

#include <windows.h>

bool ClaimTheOnlyRun() {
    // A named object of the session lives as long as a handle to it: the system closes this
    // one when the process ends, however it ends.
    const HANDLE claim = CreateMutexW(nullptr, FALSE, L"Local\\orvane-savefix");
    const DWORD error = GetLastError();
    if (claim == nullptr) return error != ERROR_ACCESS_DENIED;  // made by an elevated copy
    if (error != ERROR_ALREADY_EXISTS) return true;             // kept open to the end
    CloseHandle(claim);
    return false;
}
