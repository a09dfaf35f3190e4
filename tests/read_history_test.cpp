/*
 * Checks two things. The first is that MatchesWildcard matches a file name against a pattern as
 * Windows does: without regard to case, with '?' standing for exactly one UTF-8 character and '*'
 * for any run of characters. The second is that PurgeReadHistory renames each file in the install
 * folder that matches the history pattern to its name plus ".old". Each purge case lays out a
 * fresh temporary folder and runs the purge on it. It then compares what was reported and what the
 * folder holds afterwards, and makes sure no name the purge leaves or creates is one the game
 * would take for history or for a save slot.
 */
#include "correction/read_history.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "correction/game_files.h"
#include "platform/registry/paths.h"
#include "folder_case.h"
#include "recording_report.h"
#include "test_files.h"

namespace {

namespace fs = testfiles::fs;
using testfiles::Files;
// The contents LayOut and DirectoryContents use to mean "a folder of this name" rather than a file
// with contents; the purge test adds it for "sub" because DirectoryContents lists that folder too.
const std::string& kFolder = wholefile::kFolder;

// One matching case: a file name, the pattern it is tried against, and whether the two should
// match.
struct WildcardCase {
    const char* name;
    const char* pattern;
    const char* file;
    bool matches;
};

// '?' counts characters, not bytes: a three-byte or four-byte UTF-8 sequence is one character, so
// "?0*.dat" matches it. A byte that starts no sequence, as in the "\x82\xa0" row, counts as one
// character by itself, so that name has two before the '0' and fails.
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
    // SCOPED_TRACE puts the row's name on any failure, so a failing case can be told apart from
    // the others in the same loop.
    for (const WildcardCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The file name comes first and the pattern second.
        EXPECT_EQ(MatchesWildcard(row.file, row.pattern), row.matches);
    }
}

// A name of `size` bytes that the game could read as history.
std::string HistoryNameOf(std::size_t size) { return "a0" + std::string(size - 6, 'x') + ".dat"; }

// The longest name a folder holds here: 255 bytes natively, 255 UTF-16 units on Windows.
constexpr std::size_t kLongestName = 255;

// Each FolderCase holds a name, the files before, a list of names the case sets up specially
// (read-only in the case that says so), the report lines expected, and the files after.
TEST(PurgeReadHistory, SetsEachHistoryFileAsideAsItsBackup) {
    // HistoryNameOf(251) is a 251-byte name, and with ".old" its backup is 255 bytes, exactly
    // kLongestName, so the rename must succeed.
    const std::string longest = HistoryNameOf(kLongestName - 4);  // its backup's name fits
    // HistoryNameOf(252) plus ".old" is 256 bytes, one past what a folder holds, so the rename
    // fails and the file must stay and be reported.
    const std::string tooLong = HistoryNameOf(kLongestName - 3);  // its backup's name cannot be
    // Report lines hold "%s" where WithDir puts the install folder, matching "cannot delete "
    // followed by the full path of the file that stayed.
    const FolderCase cases[] = {
        {"each history name, whatever its case or characters, becomes its backup",
         {{"a0.dat", "1"}, {"r0123.dat", "2"}, {"S01.DAT", "3"}, {"Q0.Dat", "4"},
          {"\xe3\x81\x82" "0.dat", "5"}, {"\xc3\xa9" "0x.dat", "6"}, {"\xf0\x9f\x98\x80" "0.dat", "7"}},
         {}, {},
         {{"a0.dat.old", "1"}, {"r0123.dat.old", "2"}, {"S01.DAT.old", "3"}, {"Q0.Dat.old", "4"},
          {"\xe3\x81\x82" "0.dat.old", "5"}, {"\xc3\xa9" "0x.dat.old", "6"},
          {"\xf0\x9f\x98\x80" "0.dat.old", "7"}}},
        {"names that are no history, saves and their files, folders and what they hold stay",
         {{"0a.dat", "k"}, {"a1.dat", "k"}, {"a0.sav", "k"}, {"a0.data", "k"}, {"A0.Dat2", "k"},
          {"ab0.dat", "k"}, {"scr000.sav", "k"}, {"scr000.tmp", "k"}, {"scr000.old", "k"},
          {"x0~1.dat.txt", "k"}, {"\xe3\x81\x82\xe3\x81\x84" "0.dat", "k"}, {"b0.dat", kFolder},
          {"c0.dat.old", "an earlier backup, its history gone"}},
         {}, {},
         {{"0a.dat", "k"}, {"a1.dat", "k"}, {"a0.sav", "k"}, {"a0.data", "k"}, {"A0.Dat2", "k"},
          {"ab0.dat", "k"}, {"scr000.sav", "k"}, {"scr000.tmp", "k"}, {"scr000.old", "k"},
          {"x0~1.dat.txt", "k"}, {"\xe3\x81\x82\xe3\x81\x84" "0.dat", "k"}, {"b0.dat", kFolder},
          {"c0.dat.old", "an earlier backup, its history gone"}}},
        {"an earlier run's backup is replaced", {{"a0.dat", "new"}, {"a0.dat.old", "earlier"}}, {},
         {}, {{"a0.dat.old", "new"}}},
        {"a name whose backup's name is the longest a folder holds",
         {{longest, "read"}}, {}, {}, {{longest + ".old", "read"}}},
        {"a name whose backup's name would be too long stays and is named",
         {{tooLong, "read"}}, {}, {"cannot delete %s" + tooLong}, {{tooLong, "read"}}},
        {"a read-only history file stays and is named; the others go on",
         {{"a0.dat", "kept"}, {"b0.dat", "read"}}, {"a0.dat"}, {"cannot delete %sa0.dat"},
         {{"a0.dat", "kept"}, {"b0.dat.old", "read"}}},
        {"a history file whose earlier backup is read-only stays and is named",
         {{"a0.dat", "new"}, {"a0.dat.old", "earlier"}}, {"a0.dat.old"}, {"cannot delete %sa0.dat"},
         {{"a0.dat", "new"}, {"a0.dat.old", "earlier"}}},
        {"a history file whose backup's name is a folder's stays and is named",
         {{"a0.dat", "new"}, {"a0.dat.old", kFolder}}, {}, {"cannot delete %sa0.dat"},
         {{"a0.dat", "new"}, {"a0.dat.old", kFolder}}},
        {"a history file still in the middle of a swap stays and is named",
         {{"a0.dat", "B"}, {"a0.dat.swp", "A"}, {"a0.dat.old", kFolder}}, {},
         {"cannot delete %sa0.dat"}, {{"a0.dat", "B"}, {"a0.dat.swp", "A"}, {"a0.dat.old", kFolder}}},
        {"nothing to set aside: nothing changes", {{"scr001.sav", "save"}}, {}, {},
         {{"scr001.sav", "save"}}},
    };
    for (const FolderCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh temporary folder for each row, so no row sees files another row left behind.
        testfiles::ScopedTempDir dir;
        LayOut(dir.path(), row);
        // "sub/c0.dat" matches the history pattern but sits in a subfolder; the checks below
        // expect it untouched, so the purge must look only at the folder itself and not descend.
        testfiles::fs::create_directory(dir.path() / "sub");
        testfiles::WriteFile(dir.path() / "sub" / "c0.dat", "read");
        // PurgeReadHistory is given the folder with a trailing separator, the same form the report
        // lines are built from.
        const std::string installDir = dir.path().string() + kPathSeparator;
        RecordingReport report;
        PurgeReadHistory(installDir, report);
        EXPECT_EQ(report.said, WithDir(row.said, installDir));
        // The expected listing gains "sub", since DirectoryContents reports the subfolder this
        // loop made.
        Files after = row.after;
        after["sub"] = kFolder;
        EXPECT_EQ(testfiles::DirectoryContents(dir.path()), after);
        EXPECT_EQ(testfiles::ReadFile(dir.path() / "sub" / "c0.dat"), "read");
        // Nothing left, or made, in the folder is taken by the game for its history, and no
        // backup for one of the tool's own files.
        for (const std::string& name : ListHistoryFiles(installDir).current) {
            // Any file still taken for history after the purge must be one the row both started
            // with and expected to stay, that is, one the purge could not set aside.
            EXPECT_TRUE(row.before.count(name) && row.after.count(name)) << name;
        }
        // Every name new after the purge, which means every backup, must be neither a history name
        // nor a name SlotOfName places in any slot for any of the four roles, where a negative
        // result means no slot.
        for (const auto& [name, bytes] : row.after) {
            if (row.before.count(name)) continue;
            EXPECT_FALSE(MatchesWildcard(name, kReadHistoryPattern)) << name;
            for (SlotFile role : {SlotFile::Save, SlotFile::Work, SlotFile::Backup, SlotFile::Swap}) {
                EXPECT_LT(SlotOfName(name, role), 0) << name;
            }
        }
    }
}

}  // namespace
