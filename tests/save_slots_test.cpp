#include "correction/save_slots.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "correction/folder_in_order.h"
#include "platform/files/files.h"
#include "platform/registry/paths.h"
#include "recording_report.h"
#include "save_fixtures.h"
#include "test_files.h"

namespace {

using savefixtures::MakeSave;
using testfiles::Files;
namespace fs = testfiles::fs;

const std::string& kDirectory = wholefile::kFolder;

const std::string kOriginal = MakeSave("$scriptFilename\tch01\n$lastScriptPointer\t812\n$f\t1\n");
const std::string kCorrected = MakeSave("$scriptFilename\tch01\n$lastScriptPointer\t4\n");
const std::string kOther = MakeSave("_a\nplain\n$lastScriptPointer\t5\r\n");
const std::string kOtherCorrected = MakeSave("plain\n$lastScriptPointer\t4\n");

std::string Slot(int slot) { return "slot " + std::to_string(slot); }

// What the report says of a problem with the named file of the installation.
std::string Problem(const char* problem, const char* file) {
    return std::string(problem) + " %s" + file;
}

Said RunCorrection(const testfiles::ScopedTempDir& dir) {
    RecordingReport report;
    const std::string installDir = dir.path().string() + kPathSeparator;
    CorrectSaveSlots(installDir, PutFolderInOrder(installDir), report);
    return report.said;
}

struct SlotCase {
    const char* name;
    Files before;
    // What the correction reports; %s stands for the installation directory.
    Said said;
    Files after;
};

TEST(CorrectSaveSlots, CorrectsEverySlotAndKeepsBackups) {
    const SlotCase cases[] = {
        {"no saves", {{"other.dat", "x"}}, {}, {{"other.dat", "x"}}},
        {"slots 0, 7 and 255, in that order",
         {{"scr000.sav", kOriginal}, {"scr007.sav", kOther}, {"scr255.sav", kOriginal}},
         {Slot(0), Slot(7), Slot(255)},
         {{"scr000.sav", kCorrected}, {"scr000.old", kOriginal},
          {"scr007.sav", kOtherCorrected}, {"scr007.old", kOther},
          {"scr255.sav", kCorrected}, {"scr255.old", kOriginal}}},
        {"slot numbers past 255 and other names are not saves",
         {{"scr256.sav", kOriginal}, {"scr1.sav", kOriginal}, {"SCR001.SAV.bak", kOriginal}},
         {},
         {{"scr256.sav", kOriginal}, {"scr1.sav", kOriginal}, {"SCR001.SAV.bak", kOriginal}}},
        {"a stale work file is overwritten",
         {{"scr003.sav", kOriginal}, {"scr003.tmp", "half a save from a run that stopped"}},
         {Slot(3)}, {{"scr003.sav", kCorrected}, {"scr003.old", kOriginal}}},
        {"an earlier backup gives way to the save as it was",
         {{"scr001.sav", kOther}, {"scr001.old", "backup of an earlier run"}},
         {Slot(1)}, {{"scr001.sav", kOtherCorrected}, {"scr001.old", kOther}}},
        {"a backup that cannot be removed leaves the save as it was",
         {{"scr002.sav", kOriginal}, {"scr002.old", kDirectory}, {"scr009.sav", kOther}},
         {Slot(2), Problem("cannot replace", "scr002.sav"), Slot(9)},
         {{"scr002.sav", kOriginal}, {"scr002.old", kDirectory},
          {"scr009.sav", kOtherCorrected}, {"scr009.old", kOther}}},
        {"a work file that cannot be created leaves the save as it was",
         {{"scr004.sav", kOriginal}, {"scr004.tmp", kDirectory}, {"scr004.old", "kept"}},
         {Problem("cannot create", "scr004.tmp")},
         {{"scr004.sav", kOriginal}, {"scr004.tmp", kDirectory}, {"scr004.old", "kept"}}},
        {"damaged saves are left as they were, later slots go on",
         {{"scr005.sav", "no header end"}, {"scr005.old", "kept"}, {"scr006.sav", ""},
          {"scr008.sav", savefixtures::Header() + "short block"}, {"scr010.sav", kOriginal}},
         {Slot(5), Problem("damaged", "scr005.sav"), Slot(6), Problem("damaged", "scr006.sav"),
          Slot(8), Problem("damaged", "scr008.sav"), Slot(10)},
         {{"scr005.sav", "no header end"}, {"scr005.old", "kept"}, {"scr006.sav", ""},
          {"scr008.sav", savefixtures::Header() + "short block"},
          {"scr010.sav", kCorrected}, {"scr010.old", kOriginal}}},
        {"a swap a run stopped after the save's third name was made is undone first",
         {{"scr013.sav", kOriginal}, {"scr013.old", "older"}, {"scr013.swp", kOriginal}},
         {Slot(13)}, {{"scr013.sav", kCorrected}, {"scr013.old", kOriginal}}},
        {"a swap a run stopped after the backup took the save's name is finished first",
         {{"scr014.sav", kOther}, {"scr014.swp", kOriginal}},
         {Slot(14)}, {{"scr014.sav", kOtherCorrected}, {"scr014.old", kOther}}},
        {"a directory named like a save is not a save",
         {{"scr011.sav", kDirectory}}, {}, {{"scr011.sav", kDirectory}}},
    };
    for (const SlotCase& row : cases) {
        SCOPED_TRACE(row.name);
        testfiles::ScopedTempDir dir;
        testfiles::WriteFiles(dir.path(), row.before);
        EXPECT_EQ(RunCorrection(dir), WithDir(row.said, dir.path().string() + kPathSeparator));
        EXPECT_EQ(testfiles::DirectoryContents(dir.path()), row.after);
    }
}

// A second run changes only what it must: a save corrected before stays the same file, and its
// backup stays the save from before the first run; a save the game wrote since is corrected,
// and the save it replaces becomes its backup. Every slot is told, as in the first run.
TEST(CorrectSaveSlots, ASecondRunKeepsTheBackupsOfTheSavesItLeavesAsTheyAre) {
    testfiles::ScopedTempDir dir;
    testfiles::WriteFiles(dir.path(), {{"scr012.sav", kOriginal}, {"scr013.sav", kOriginal},
                                       {"scr014.sav", kOther}, {"scr015.sav", kCorrected},
                                       {"scr016.sav", "damaged"}});
    const Said first = RunCorrection(dir);
    // A second name of each file that must stay the same file, and its time.
    const auto witness = [&](const char* name) {
        fs::create_hard_link(dir.path() / name, dir.path() / (std::string("witness of ") + name));
        return fs::last_write_time(dir.path() / name);
    };
    const auto sameFile = [&](const char* name) {
        const fs::path witnessed = dir / (std::string("witness of ") + name);
        const bool same = SameFile((dir.path() / name).string(), witnessed.string());
        fs::remove(witnessed);
        return same;
    };
    const auto correctedTime = witness("scr012.sav");
    const auto backupTime = witness("scr012.old");
    const auto alreadyRightTime = witness("scr015.sav");
    // The game writes slot 13 anew, and slot 14 in the form the correction gives it.
    testfiles::WriteFile(dir.path() / "scr013.sav", kOther);
    testfiles::WriteFile(dir.path() / "scr014.sav", kOtherCorrected);
    EXPECT_EQ(RunCorrection(dir), first);
    EXPECT_EQ(fs::last_write_time(dir.path() / "scr012.sav"), correctedTime);
    EXPECT_EQ(fs::last_write_time(dir.path() / "scr012.old"), backupTime);
    EXPECT_EQ(fs::last_write_time(dir.path() / "scr015.sav"), alreadyRightTime);
    for (const char* name : {"scr012.sav", "scr012.old", "scr015.sav"}) {
        EXPECT_TRUE(sameFile(name)) << name << " was written again";
    }
    EXPECT_EQ(testfiles::DirectoryContents(dir.path()),
              (Files{{"scr012.sav", kCorrected}, {"scr012.old", kOriginal},
                     {"scr013.sav", kOtherCorrected}, {"scr013.old", kOther},
                     {"scr014.sav", kOtherCorrected}, {"scr014.old", kOther},
                     {"scr015.sav", kCorrected}, {"scr016.sav", "damaged"}}));
}

// A backup left as the save's second name by a run stopped before the corrected save took the
// save's name is taken away first: when the game then writes the save in place, the backup
// does not change with it, and the next run keeps the save as it then is.
TEST(CorrectSaveSlots, ABackupThatIsTheSavesSecondNameIsTakenAwayFirst) {
    testfiles::ScopedTempDir dir;
    testfiles::WriteFiles(dir.path(), {{"scr020.sav", kOriginal}, {"scr020.old", "earlier"}});
    fs::remove(dir.path() / "scr020.old");
    fs::create_hard_link(dir.path() / "scr020.sav", dir.path() / "scr020.old");
    testfiles::WriteFile(dir.path() / "scr020.tmp", kCorrected);
    EXPECT_EQ(RunCorrection(dir), Said{Slot(20)});
    EXPECT_EQ(testfiles::DirectoryContents(dir.path()),
              (Files{{"scr020.sav", kCorrected}, {"scr020.old", kOriginal}}));
    EXPECT_FALSE(
        SameFile((dir.path() / "scr020.sav").string(), (dir.path() / "scr020.old").string()));
}

}  // namespace
