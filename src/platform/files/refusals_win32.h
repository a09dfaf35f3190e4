#pragma once
// Which refusals of a file operation Windows lifts in a moment: a sharing or lock violation
// while a scanner, indexer or sync client holds the file, and access denied to a file that is
// neither read-only nor a directory (one whose deletion is pending). Apart from the file
// operations, so that tests can put real files to it.
#include <windows.h>

#include <string>

// True if the error that refused an operation on target may pass if the operation is tried
// again shortly. With accessDeniedMayPass false, access denied is final whatever target is.
bool RefusedForAMoment(DWORD error, const std::wstring& target, bool accessDeniedMayPass = true);
