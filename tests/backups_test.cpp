// Putting the saves back: each slot's save and backup change places, on the real file system.
#include "correction/backups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "correction/folder_in_order.h"
#include "platform/registry/paths.h"
#include "folder_case.h"
#include "recording_report.h"
#include "test_files.h"

namespace {

namespace fs = testfiles::fs;
using testfiles::Files;
// A Files entry whose bytes are this marker is laid out as a folder, not a file, so a case can put
// a folder where a save, backup or history name is looked for.
const std::string& kFolder = wholefile::kFolder;

// The slot text the report is expected to hold: Slot(7) is "slot 7" and Slot(255) is "slot 255",
// with no zero padding, unlike the file names scr007 and scr255.
std::string Slot(int slot) { return "slot " + std::to_string(slot); }

// Runs the restore on dir as the program's own folder would be given: the path with a trailing
// separator. PutFolderInOrder is evaluated first, as an argument, and its result is handed to
// RestoreBackups. What the report recorded comes back in order.
Said RunRestore(const fs::path& dir) {
    RecordingReport report;
    const std::string installDir = dir.string() + kPathSeparator;
    RestoreBackups(installDir, PutFolderInOrder(installDir), report);
    return report.said;
}

TEST(RestoreBackups, SwapsEachSaveWithItsBackup) {
    // Each row holds a description, the folder as laid out, the names made read-only, the messages
    // expected in order, and the whole folder expected afterwards. Paths in the messages are
    // written as %s.
    const FolderCase cases[] = {
        {"save and backup change places, slot by slot",
         {{"scr000.sav", "corrected 0"}, {"scr000.old", "as it was 0"},
          {"scr255.sav", "corrected 255"}, {"scr255.old", "as it was 255"}},
         {}, {Slot(0), Slot(255)},
         {{"scr000.sav", "as it was 0"}, {"scr000.old", "corrected 0"},
          {"scr255.sav", "as it was 255"}, {"scr255.old", "corrected 255"}}},
        {"a save without a backup, or a backup without a save, is left alone in silence",
         {{"scr001.sav", "save"}, {"scr002.old", "backup"}, {"other.old", "x"}}, {}, {},
         {{"scr001.sav", "save"}, {"scr002.old", "backup"}, {"other.old", "x"}}},
        {"a folder named like the backup is no backup",
         {{"scr003.sav", "save"}, {"scr003.old", kFolder}}, {}, {},
         {{"scr003.sav", "save"}, {"scr003.old", kFolder}}},
        {"a read-only backup is named and nothing moves; the next slot goes on",
         {{"scr004.sav", "save"}, {"scr004.old", "backup"}, {"scr005.sav", "s"}, {"scr005.old", "b"}},
         {"scr004.old"}, {"cannot replace %sscr004.old", Slot(5)},
         {{"scr004.sav", "save"}, {"scr004.old", "backup"}, {"scr005.sav", "b"}, {"scr005.old", "s"}}},
        {"a read-only save is named and nothing moves",
         {{"scr006.sav", "save"}, {"scr006.old", "backup"}}, {"scr006.sav"},
         {"cannot replace %sscr006.sav"}, {{"scr006.sav", "save"}, {"scr006.old", "backup"}}},
        {"a swap stopped after the save's third name was made: undone, then swapped",
         {{"scr007.sav", "A"}, {"scr007.old", "B"}, {"scr007.swp", "A"}}, {}, {Slot(7)},
         {{"scr007.sav", "B"}, {"scr007.old", "A"}}},
        {"a swap stopped after the backup took the save's name: finished, then swapped",
         {{"scr008.sav", "B"}, {"scr008.swp", "A"}}, {}, {Slot(8)},
         {{"scr008.sav", "A"}, {"scr008.old", "B"}}},
        {"a third name whose backup name is taken by a folder: left alone and named",
         {{"scr009.sav", "B"}, {"scr009.swp", "A"}, {"scr009.old", kFolder}}, {},
         {"cannot replace %sscr009.sav"},
         {{"scr009.sav", "B"}, {"scr009.swp", "A"}, {"scr009.old", kFolder}}},
        {"a history backup without a history file takes its name, in silence",
         {{"a0.dat.old", "read"}, {"S01.DAT.old", "read 2"}}, {}, {},
         {{"a0.dat", "read"}, {"S01.DAT", "read 2"}}},
        {"a history file without a backup becomes the backup",
         {{"a0.dat", "written since"}}, {}, {}, {{"a0.dat.old", "written since"}}},
        {"a history file and its backup change places, beside the saves'",
         {{"a0.dat", "since"}, {"a0.dat.old", "before"}, {"scr000.sav", "c"}, {"scr000.old", "b"}},
         {}, {Slot(0)},
         {{"a0.dat", "before"}, {"a0.dat.old", "since"}, {"scr000.sav", "b"}, {"scr000.old", "c"}}},
        {"a read-only history file or backup is named and stays",
         {{"a0.dat", "since"}, {"b0.dat.old", "before"}}, {"a0.dat", "b0.dat.old"},
         {"cannot replace %sa0.dat", "cannot replace %sb0.dat.old"},
         {{"a0.dat", "since"}, {"b0.dat.old", "before"}}},
        {"a folder named like the history file: its backup is left alone in silence",
         {{"a0.dat", kFolder}, {"a0.dat.old", "before"}}, {}, {},
         {{"a0.dat", kFolder}, {"a0.dat.old", "before"}}},
        {"a history swap stopped after the third name was made: undone, then swapped",
         {{"a0.dat", "A"}, {"a0.dat.old", "B"}, {"a0.dat.swp", "A"}}, {}, {},
         {{"a0.dat", "B"}, {"a0.dat.old", "A"}}},
        {"a history swap stopped after the backup took the name: finished, then swapped",
         {{"a0.dat", "B"}, {"a0.dat.swp", "A"}}, {}, {}, {{"a0.dat", "A"}, {"a0.dat.old", "B"}}},
        {"a history third name whose backup name is taken by a folder: left alone and named",
         {{"a0.dat", "B"}, {"a0.dat.swp", "A"}, {"a0.dat.old", kFolder}}, {},
         {"cannot replace %sa0.dat"},
         {{"a0.dat", "B"}, {"a0.dat.swp", "A"}, {"a0.dat.old", kFolder}}},
        {"a history file's copy left by a stopped run goes",
         {{"a0.dat.tmp", "part"}, {"a0.dat.old", "before"}}, {}, {}, {{"a0.dat", "before"}}},
    };
    // Each row gets a fresh temporary folder, so no case sees files or read-only marks left by
    // another; the trace names the row that fails.
    for (const FolderCase& row : cases) {
        SCOPED_TRACE(row.name);
        testfiles::ScopedTempDir dir;
        LayOut(dir.path(), row);
        // The expected messages are given the same folder-plus-separator string RunRestore passes
        // as installDir, so they match the paths the run itself names.
        EXPECT_EQ(RunRestore(dir.path()), WithDir(row.said, dir.path().string() + kPathSeparator));
        // The whole folder is compared, so a third name (.swp) or copy (.tmp) left behind fails
        // the case as surely as a wrong swap.
        EXPECT_EQ(testfiles::DirectoryContents(dir.path()), row.after);
    }
}

// A second run swaps them back: the files are as they were, byte for byte.
TEST(RestoreBackups, SecondRunGivesTheFilesBack) {
    testfiles::ScopedTempDir dir;
    // 31 is odd, so i * 31 modulo 256 runs through every byte value in each 256 bytes, zero and
    // the line-end bytes included. This shows no byte is read as text.
    std::string binary(1000, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 31);
    // The backup gets "\r\n" appended so that save and backup differ. r0.dat.old has no history
    // file: the first run gives it the name r0.dat, and the second, finding a history file without
    // a backup, makes it r0.dat.old again.
    const Files before = {{"scr010.sav", binary}, {"scr010.old", binary + "\r\n"},
                          {"a0.dat", binary}, {"a0.dat.old", "read"}, {"r0.dat.old", "read"}};
    testfiles::WriteFiles(dir.path(), before);
    RunRestore(dir.path());
    // Only slot 10 is reported by the second run; the history files swap in silence.
    EXPECT_EQ(RunRestore(dir.path()), Said{Slot(10)});
    EXPECT_EQ(testfiles::DirectoryContents(dir.path()), before);
}

}  // namespace
