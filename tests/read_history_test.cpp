#include "correction/read_history.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/paths.h"
#include "recording_report.h"
#include "test_files.h"

namespace {

struct WildcardCase {
    const char* name;
    const char* pattern;
    const char* file;
    bool matches;
};

TEST(MatchesWildcard, FollowsWindowsRules) {
    const WildcardCase cases[] = {
        {"history file", "?0*.dat", "a0.dat", true},
        {"star takes a run", "?0*.dat", "r0123.dat", true},
        {"case does not matter", "?0*.dat", "S01.DAT", true},
        {"mixed case", "?0*.dat", "Q0.Dat", true},
        {"digit first", "?0*.dat", "0a.dat", false},
        {"wrong digit", "?0*.dat", "a1.dat", false},
        {"other extension", "?0*.dat", "a0.sav", false},
        {"longer extension", "?0*.dat", "a0.data", false},
        {"extension with a tail", "?0*.dat", "A0.Dat2", false},
        {"question mark is one character", "?0*.dat", "ab0.dat", false},
        {"question mark is never none", "?0*.dat", "0.dat", false},
        {"save file", "?0*.dat", "scr000.sav", false},
        {"star backs up", "*a*b", "xaab", true},
        {"star at the end", "a*", "a", true},
        {"empty name", "?0*.dat", "", false},
        {"a kana is one character", "?0*.dat", "\xe3\x81\x82" "0.dat", true},
        {"an accented letter is one character", "?0*.dat", "\xc3\xa9" "0x.dat", true},
        {"a character of four bytes is one character", "?0*.dat", "\xf0\x9f\x98\x80" "0.dat",
         true},
        {"two kana are two characters", "?0*.dat", "\xe3\x81\x82\xe3\x81\x84" "0.dat", false},
        {"a star takes kana", "a*0.dat", "a\xe3\x81\x82\xe3\x81\x84" "0.dat", true},
        {"stray bytes that start no character are one each", "?0*.dat", "\x82\xa0" "0.dat",
         false},
        {"a kana never equals a letter of the pattern", "a0*.dat", "\xe3\x81\x82" "0.dat",
         false},
    };
    for (const WildcardCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MatchesWildcard(row.file, row.pattern), row.matches);
    }
}

TEST(PurgeReadHistory, DeletesOnlyReadHistoryFiles) {
    testfiles::ScopedTempDir dir;
    const char* deleted[] = {"a0.dat", "r0123.dat", "S01.DAT", "Q0.Dat", "\xe3\x81\x82" "0.dat",
                             "\xc3\xa9" "0x.dat"};
    const char* kept[] = {"0a.dat", "a1.dat", "a0.sav", "a0.data", "A0.Dat2", "ab0.dat",
                          "scr000.sav", "scr000.tmp", "scr000.old", "x0~1.dat.txt",
                          "\xe3\x81\x82\xe3\x81\x84" "0.dat"};
    using testfiles::fs::u8path;
    for (const char* name : deleted) testfiles::WriteFile(dir.path() / u8path(name), "read");
    for (const char* name : kept) testfiles::WriteFile(dir.path() / u8path(name), name);
    testfiles::fs::create_directory(dir.path() / "b0.dat");
    testfiles::fs::create_directory(dir.path() / "sub");
    testfiles::WriteFile(dir.path() / "sub" / "c0.dat", "read");

    RecordingReport report;
    PurgeReadHistory(dir.path().string() + kPathSeparator, report);
    EXPECT_TRUE(report.said.empty());

    std::map<std::string, std::string> expected;
    for (const char* name : kept) expected[name] = name;
    expected["b0.dat"] = "<dir>";
    expected["sub"] = "<dir>";
    EXPECT_EQ(testfiles::DirectoryContents(dir.path()), expected);
    EXPECT_TRUE(testfiles::fs::exists(dir.path() / "sub" / "c0.dat"));
}

TEST(PurgeReadHistory, ChangesNothingWhenThereIsNothingToDelete) {
    testfiles::ScopedTempDir dir;
    testfiles::WriteFile(dir.path() / "scr001.sav", "save");
    RecordingReport report;
    PurgeReadHistory(dir.path().string() + kPathSeparator, report);
    EXPECT_TRUE(report.said.empty());
    EXPECT_EQ(testfiles::DirectoryContents(dir.path()),
              (std::map<std::string, std::string>{{"scr001.sav", "save"}}));
}

}  // namespace
