// Which refusals the file operations wait out, decided on real files: Wine never refuses these
// calls, so the errors stand in for Windows refusing while a scanner holds the file.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/files/refusals_win32.h"
#include "platform/text/wide_win32.h"
#include "test_files.h"

namespace {

// What lies at the target path when the check runs: an ordinary file, a read-only one, a folder,
// or nothing.
enum class Target { Ordinary, ReadOnly, Directory, Missing };

// One case: the error passed in, the target laid out first, whether the caller lets access-denied
// count as passing, and whether RefusedForAMoment should say to wait it out.
struct RefusalCase {
    const char* name;
    DWORD error;
    Target target;
    bool accessDeniedMayPass;
    bool passes;
};

// The verdict depends on both the error and the path. Access denied passes only for an ordinary or
// missing target and only when the caller allows it, while not found and a full disk never pass.
TEST(RefusedForAMoment, WaitsOutScannersNeverAReadOnlyFileOrAFolder) {
    const RefusalCase cases[] = {
        {"a sharing violation", ERROR_SHARING_VIOLATION, Target::Ordinary, true, true},
        {"a sharing violation on a read-only file", ERROR_SHARING_VIOLATION, Target::ReadOnly,
         true, true},
        {"a lock violation", ERROR_LOCK_VIOLATION, Target::Ordinary, true, true},
        {"access denied to an ordinary file: a deletion pending", ERROR_ACCESS_DENIED,
         Target::Ordinary, true, true},
        {"access denied to a name not there (yet)", ERROR_ACCESS_DENIED, Target::Missing, true,
         true},
        {"access denied to a read-only file is final", ERROR_ACCESS_DENIED, Target::ReadOnly,
         true, false},
        {"access denied to a folder is final", ERROR_ACCESS_DENIED, Target::Directory, true,
         false},
        {"access denied where the caller says it is final", ERROR_ACCESS_DENIED,
         Target::Ordinary, false, false},
        {"file not found is final", ERROR_FILE_NOT_FOUND, Target::Missing, true, false},
        {"a full disk is final", ERROR_DISK_FULL, Target::Ordinary, true, false},
    };
    for (const RefusalCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh folder for each row, so the target starts out absent before the row lays it out.
        testfiles::ScopedTempDir dir;
        const std::string target = dir / "scr000.sav";
        if (row.target == Target::Directory) testfiles::fs::create_directory(target);
        if (row.target == Target::Ordinary || row.target == Target::ReadOnly) {
            testfiles::WriteFile(target, "save");
        }
        if (row.target == Target::ReadOnly) {
            ASSERT_TRUE(SetFileAttributesW(Wide(target).c_str(), FILE_ATTRIBUTE_READONLY));
        }
        // The path is passed as UTF-16, the same form the file calls take.
        EXPECT_EQ(RefusedForAMoment(row.error, Wide(target), row.accessDeniedMayPass), row.passes);
        // Clears read-only again so the temporary folder can be removed; for a folder or a missing
        // name the call has nothing to undo and its result is ignored.
        SetFileAttributesW(Wide(target).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

}  // namespace
