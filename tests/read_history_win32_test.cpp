// Windows keeps a read-only file (by the tool's choice) and one another program holds open
// without sharing its deletion from being set aside: the purge names each that stays and sets
// the others aside, under backup names whose 8.3 forms are no more the game's than their long
// names.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "correction/game_files.h"
#include "correction/read_history.h"
#include "platform/registry/paths.h"
#include "platform/text/wide_win32.h"
#include "recording_report.h"
#include "test_files.h"

namespace {

// The 8.3 name Windows gives the file at path, as ASCII; empty if it gives none.
std::string ShortNameOf(const std::string& path) {
    wchar_t shortPath[MAX_PATH];
    const DWORD length = GetShortPathNameW(Wide(path).c_str(), shortPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return "";
    const std::wstring wide(shortPath, length);
    const std::wstring name = wide.substr(wide.find_last_of(L"\\/") + 1);
    return std::string(name.begin(), name.end());
}

TEST(PurgeReadHistory, NamesEachFileThatStays) {
    testfiles::ScopedTempDir dir;
    for (const char* name : {"b0.dat", "c0.dat", "d0.dat", "e0.dat", "r0chapter2.dat"}) {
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
              (std::map<std::string, std::string>{{"b0.dat.old", "read"},
                                                  {"c0.dat", "read"},
                                                  {"d0.dat.old", "read"},
                                                  {"e0.dat", "read"},
                                                  {"r0chapter2.dat.old", "read"}}));
    for (const char* backup : {"b0.dat.old", "d0.dat.old", "r0chapter2.dat.old"}) {
        const std::string shortName = ShortNameOf(installDir + backup);
        SCOPED_TRACE(std::string(backup) + " is " + shortName);
        ASSERT_FALSE(shortName.empty());
        EXPECT_FALSE(MatchesWildcard(shortName, kReadHistoryPattern));
        for (SlotFile role : {SlotFile::Save, SlotFile::Work, SlotFile::Backup, SlotFile::Swap}) {
            EXPECT_LT(SlotOfName(shortName, role), 0);
        }
    }
    SetFileAttributesW(Wide(dir / "c0.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
