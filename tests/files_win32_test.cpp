// What a removal stopped part-way leaves is the program's own, and the next run takes it away.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "test_files.h"

namespace {

// Under Wine, where removals make them, the first removal in a folder tidies it.
TEST(RemoveFile, FirstTakesAwayTheProgramsOwnTemporaryFilesOnly) {
    testfiles::ScopedTempDir dir;
    for (const char* name : {"orv1A2B.tmp", "orvf.TMP", "orvane.tmp", "orv12345.tmp", "orv1.dat",
                             "a0.dat", "scr000.tmp"}) {
        testfiles::WriteFile(dir.path() / name, name);
    }
    EXPECT_TRUE(RemoveFile(dir.path().string() + kPathSeparator + "scr000.tmp"));
    EXPECT_EQ(testfiles::DirectoryContents(dir.path()),
              (std::map<std::string, std::string>{{"orvane.tmp", "orvane.tmp"},
                                                  {"orv12345.tmp", "orv12345.tmp"},
                                                  {"orv1.dat", "orv1.dat"},
                                                  {"a0.dat", "a0.dat"}}));
}

}  // namespace
