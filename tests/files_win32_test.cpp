// What a removal stopped part-way leaves is the program's own, and the next run takes it away.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "test_files.h"

namespace {

TEST(RemoveLeftovers, RemovesTheProgramsOwnTemporaryFilesOnly) {
    testfiles::ScopedTempDir dir;
    for (const char* name : {"orv1A2B.tmp", "orvf.TMP", "orvane.tmp", "orv12345.tmp", "orv1.dat",
                             "a0.dat", "scr000.tmp"}) {
        testfiles::WriteFile(dir.path() / name, name);
    }
    RemoveLeftovers(dir.path().string() + kPathSeparator);
    EXPECT_EQ(testfiles::DirectoryContents(dir.path()),
              (std::map<std::string, std::string>{{"orvane.tmp", "orvane.tmp"},
                                                  {"orv12345.tmp", "orv12345.tmp"},
                                                  {"orv1.dat", "orv1.dat"},
                                                  {"a0.dat", "a0.dat"},
                                                  {"scr000.tmp", "scr000.tmp"}}));
}

}  // namespace
