#include "platform/processes/only_run_win32.h"

ClaimAnswer ClaimAnswerOf(bool made, DWORD error) {
    if (!made) return error == ERROR_ACCESS_DENIED ? ClaimAnswer::Refused : ClaimAnswer::Failed;
    return error == ERROR_ALREADY_EXISTS ? ClaimAnswer::Held : ClaimAnswer::Made;
}

bool ClaimTheOnlyRun() {
    // A named object of the session lives as long as a handle to it: the system closes this
    // one when the process ends, however it ends.
    const HANDLE claim = CreateMutexW(nullptr, FALSE, L"Local\\orvane-savefix");
    const ClaimAnswer answer = ClaimAnswerOf(claim != nullptr, GetLastError());
    if (answer == ClaimAnswer::Held) CloseHandle(claim);  // ours is kept open to the end
    return RunGoesOn(answer);
}
