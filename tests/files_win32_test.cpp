// What a removal stopped part-way leaves is the program's own, and the next run takes it away
// in a step of its own; no other file operation reads the folder or takes anything away.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/files/files.h"
#include "platform/registry/paths.h"
#include "test_files.h"

namespace {

using Contents = std::map<std::string, std::string>;

const char* const kNames[] = {"orv1A2B.tmp", "orvf.TMP",  "orvane.tmp", "orv12345.tmp",
                              "orv1.dat",    "a0.dat",    "scr000.tmp"};

TEST(RemoveOwnLeftovers, TakesAwayTheProgramsOwnTemporaryFilesOnly) {
    testfiles::ScopedTempDir dir;
    for (const char* name : kNames) testfiles::WriteFile(dir.path() / name, name);
    RemoveOwnLeftovers(dir.path().string() + kPathSeparator);
    // Under Wine, where removals make them; on Windows there are none to look for.
    EXPECT_EQ(testfiles::DirectoryContents(dir.path()),
              (Contents{{"orvane.tmp", "orvane.tmp"},
                        {"orv12345.tmp", "orv12345.tmp"},
                        {"orv1.dat", "orv1.dat"},
                        {"a0.dat", "a0.dat"},
                        {"scr000.tmp", "scr000.tmp"}}));
}

TEST(RemoveFile, TakesAwayItsOwnNameAndNothingElse) {
    testfiles::ScopedTempDir dir;
    Contents left;
    for (const char* name : kNames) {
        testfiles::WriteFile(dir.path() / name, name);
        left[name] = name;
    }
    left.erase("scr000.tmp");
    EXPECT_TRUE(RemoveFile(dir.path().string() + kPathSeparator + "scr000.tmp"));
    std::FILE* created = CreateNewFile(dir.path().string() + kPathSeparator + "scr001.tmp");
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(CloseStartingWrite(created));
    left["scr001.tmp"] = "";
    EXPECT_EQ(testfiles::DirectoryContents(dir.path()), left);
}

}  // namespace
