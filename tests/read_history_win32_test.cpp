// Windows keeps a read-only file, and one another program holds open without sharing its
// deletion, from being deleted: the purge names each that stays and deletes the others.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "correction/read_history.h"
#include "platform/paths.h"
#include "platform/wide_win32.h"
#include "recording_report.h"
#include "test_files.h"

namespace {

TEST(PurgeReadHistory, NamesEachFileThatStays) {
    testfiles::ScopedTempDir dir;
    for (const char* name : {"b0.dat", "c0.dat", "d0.dat", "e0.dat"}) {
        testfiles::WriteFile(dir.path() / name, "read");
    }
    ASSERT_TRUE(SetFileAttributesW(Wide(dir / "c0.dat").c_str(), FILE_ATTRIBUTE_READONLY));
    // The game, still running, holds its history open.
    const HANDLE held = CreateFileW(Wide(dir / "e0.dat").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    RecordingReport report;
    const std::string installDir = dir.path().string() + kPathSeparator;
    PurgeReadHistory(installDir, report);
    CloseHandle(held);
    std::sort(report.said.begin(), report.said.end());  // in the order the folder lists them
    EXPECT_EQ(report.said, (std::vector<std::string>{"cannot delete " + installDir + "c0.dat",
                                                     "cannot delete " + installDir + "e0.dat"}));
    EXPECT_EQ(testfiles::DirectoryContents(dir.path()),
              (std::map<std::string, std::string>{{"c0.dat", "read"}, {"e0.dat", "read"}}));
    SetFileAttributesW(Wide(dir / "c0.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
