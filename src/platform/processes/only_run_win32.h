#pragma once
// How Windows answers the claim on the run, apart from the making of it, so that tests can put
// the answers Wine never gives.
#include <windows.h>

#include "platform/processes/only_run.h"

// The answer CreateMutexW gave: whether it made a handle, and the last error after it.
ClaimAnswer ClaimAnswerOf(bool made, DWORD error);
