#pragma once
// A row of a table that runs one step of a program's work on a real folder: the files before,
// the names made read-only, what the report is told and the files after.
#include <string>
#include <vector>

#include "recording_report.h"
#include "test_files.h"

struct FolderCase {
    const char* name;
    testfiles::Files before;
    std::vector<std::string> readOnly;  // names made read-only before the run
    Said said;                          // %s stands for the installation folder
    testfiles::Files after;
};

// Writes the row's files into dir and makes its read-only names so (on Windows, the read-only
// attribute).
inline void LayOut(const testfiles::fs::path& dir, const FolderCase& row) {
    namespace fs = testfiles::fs;
    testfiles::WriteFiles(dir, row.before);
    for (const std::string& name : row.readOnly) {
        fs::permissions(dir / fs::u8path(name),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
}
