#pragma once
// What Linux tells of a running process, in its /proc/PID files.
#include <string>

// The whole of a /proc file (a process's cmdline or environ); empty when it cannot be read
// whole: this user may not read it, or the process ended while it was read, which the system
// tells as a failed read (ESRCH), not as the file's end.
std::string ReadProcessFile(const std::string& path);
