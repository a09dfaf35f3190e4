// The file operations a rewrite is made of, on this platform's real file system.
#include "platform/files/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "platform/files/work_file.h"
#include "test_files.h"

namespace {

namespace fs = testfiles::fs;

const fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

struct CopyCase {
    const char* name;
    std::function<void(const fs::path& dir)> prepare;
    bool copied;
    std::string backupAfter;  // "" : no file of that name afterwards
};

// Where hard links are refused (FAT volumes), the backup is a copy. It must be an ordinary file
// whatever the save's attributes: a read-only copy could be neither flushed nor removed.
TEST(CopyFileNoReplace, MakesAnOrdinaryCopyOrNothing) {
    const CopyCase cases[] = {
        {"a save", [](const fs::path& dir) { testfiles::WriteFile(dir / "scr000.sav", "save"); },
         true, "save"},
        {"a read-only save gives a copy that is not read-only",
         [](const fs::path& dir) {
             testfiles::WriteFile(dir / "scr000.sav", "save");
             fs::permissions(dir / "scr000.sav", kReadOnly);
         },
         true, "save"},
        {"an existing backup is left as it is",
         [](const fs::path& dir) {
             testfiles::WriteFile(dir / "scr000.sav", "save");
             testfiles::WriteFile(dir / "scr000.old", "older");
         },
         false, "older"},
        {"no save: nothing is made", [](const fs::path&) {}, false, ""},
    };
    for (const CopyCase& row : cases) {
        SCOPED_TRACE(row.name);
        testfiles::ScopedTempDir dir;
        row.prepare(dir.path());
        EXPECT_EQ(CopyFileNoReplace(dir / "scr000.sav", dir / "scr000.old"), row.copied);
        if (row.backupAfter.empty()) {
            EXPECT_FALSE(fs::exists(dir.path() / "scr000.old"));
            continue;
        }
        EXPECT_EQ(testfiles::ReadFile(dir.path() / "scr000.old"), row.backupAfter);
        if (row.copied) {
            EXPECT_FALSE(IsReadOnly(dir / "scr000.old"));
            EXPECT_TRUE(FlushFile(dir / "scr000.old"));
            EXPECT_TRUE(RemoveFile(dir / "scr000.old"));
        }
    }
}

struct OpenCase {
    const char* name;
    std::function<void(const fs::path& save)> prepare;
    OpenResult expected;
    bool readOnly = false;
};

TEST(OpenForReading, TellsAMissingSaveFromOneThatIsNoFile) {
    const OpenCase cases[] = {
        {"a save", [](const fs::path& save) { testfiles::WriteFile(save, "save"); },
         OpenResult::Opened},
        {"no save", [](const fs::path&) {}, OpenResult::Missing},
        {"a directory is no save", [](const fs::path& save) { fs::create_directory(save); },
         OpenResult::Missing},
        {"a read-only save opens", [](const fs::path& save) {
             testfiles::WriteFile(save, "save");
             fs::permissions(save, kReadOnly);
         },
         OpenResult::Opened, true},
    };
    for (const OpenCase& row : cases) {
        SCOPED_TRACE(row.name);
        testfiles::ScopedTempDir dir;
        row.prepare(dir.path() / "scr000.sav");
        ReadStream opened;
        EXPECT_EQ(OpenForReading(dir / "scr000.sav", opened), row.expected);
        EXPECT_EQ(opened.stream() != nullptr, row.expected == OpenResult::Opened);
        EXPECT_EQ(opened.readOnly(), row.readOnly);
    }
}

TEST(CreateNewFile, NeverOpensWhatIsAlreadyThere) {
    testfiles::ScopedTempDir dir;
    std::FILE* created = CreateNewFile(dir / "scr000.tmp");
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(CloseStartingWrite(created));
    testfiles::WriteFile(dir.path() / "scr000.tmp", "someone's");
    EXPECT_EQ(CreateNewFile(dir / "scr000.tmp"), nullptr);
    EXPECT_EQ(testfiles::ReadFile(dir.path() / "scr000.tmp"), "someone's");
    // A link of that name, planted after the program removed a stale work file, is not
    // followed. (Where the platform's tests cannot make a link, this part has nothing to do.)
    std::error_code linkRefused;
    testfiles::WriteFile(dir.path() / "elsewhere", "someone's");
    fs::create_symlink("elsewhere", dir.path() / "scr001.tmp", linkRefused);
    if (!linkRefused) {
        EXPECT_EQ(CreateNewFile(dir / "scr001.tmp"), nullptr);
        EXPECT_EQ(testfiles::ReadFile(dir.path() / "elsewhere"), "someone's");
    }
}

struct RemoveCase {
    const char* name;
    std::function<void(const fs::path& file)> prepare;
    bool removed;
};

TEST(RemoveFile, RemovesFilesOnly) {
    const RemoveCase cases[] = {
        {"a file", [](const fs::path& file) { testfiles::WriteFile(file, "x"); }, true},
        {"nothing there counts as gone", [](const fs::path&) {}, true},
        {"never a directory", [](const fs::path& file) { fs::create_directory(file); }, false},
    };
    for (const RemoveCase& row : cases) {
        SCOPED_TRACE(row.name);
        testfiles::ScopedTempDir dir;
        row.prepare(dir.path() / "scr000.old");
        EXPECT_EQ(RemoveFile(dir / "scr000.old"), row.removed);
        EXPECT_EQ(fs::exists(dir.path() / "scr000.old"), !row.removed);
        // The folder holds nothing else: no file of the program's own is left behind.
        EXPECT_EQ(testfiles::DirectoryContents(dir.path()).size(), row.removed ? 0u : 1u);
    }
}

// A link named like a file the program removes takes the link away, never the file it names
// (under Wine, DeleteFile on a link deletes that file, and a rename of the link moves it).
TEST(RemoveFile, TakesALinkAwayAndLeavesTheFileItNames) {
    testfiles::ScopedTempDir dir;
    testfiles::WriteFile(dir.path() / "elsewhere", "someone's");
    std::error_code linkRefused;
    fs::create_symlink("elsewhere", dir.path() / "scr000.old", linkRefused);
    // The Windows build's tests cannot make a Unix link; the end-to-end row with a stale work
    // file that links elsewhere shows the same under Wine.
    if (linkRefused) return;
    EXPECT_TRUE(RemoveFile(dir / "scr000.old"));
    EXPECT_EQ(testfiles::DirectoryContents(dir.path()),
              (std::map<std::string, std::string>{{"elsewhere", "someone's"}}));
}

struct WorkFileCase {
    const char* name;
    testfiles::Files before;  // the folder before: scr000.sav is the target
    bool commit;              // false: the work file goes without being committed
    bool committed;
    testfiles::Files after;
};

// The work file's whole life on the real file system: written, flushed, and then committed in
// the target's place, or taken away when it goes. Nothing is ever left for the caller to clean
// up, and nothing but its own name and the target's is touched.
TEST(WorkFile, IsCommittedOrLeavesNothing) {
    const std::string& folder = wholefile::kFolder;
    const WorkFileCase cases[] = {
        {"committed: the new bytes in the target's place", {{"scr000.sav", "old"}}, true, true,
         {{"scr000.sav", "new"}}},
        {"committed where there was no target", {{"scr000.old", "backup"}}, true, true,
         {{"scr000.sav", "new"}, {"scr000.old", "backup"}}},
        {"not committed: the work file is gone", {{"scr000.sav", "old"}}, false, false,
         {{"scr000.sav", "old"}}},
        {"a target name taken by a folder: the folder stays, nothing is left",
         {{"scr000.sav", folder}}, true, false, {{"scr000.sav", folder}}},
    };
    for (const WorkFileCase& row : cases) {
        SCOPED_TRACE(row.name);
        testfiles::ScopedTempDir dir;
        testfiles::WriteFiles(dir.path(), row.before);
        {
            WorkFile work(dir / "scr000.tmp");
            ASSERT_NE(work.stream(), nullptr);
            EXPECT_FALSE(work.CommitAs(dir / "scr000.sav")) << "committed while still open";
            ASSERT_GE(std::fputs("new", work.stream()), 0);
            EXPECT_TRUE(work.Close());
            EXPECT_TRUE(work.Flush());
            if (row.commit) {
                EXPECT_EQ(work.CommitAs(dir / "scr000.sav"), row.committed);
            }
        }
        EXPECT_EQ(testfiles::DirectoryContents(dir.path()), row.after);
    }
}

// Whatever is already under the work file's name (a folder, a file a stopped run left) is not
// the object's own: it is neither written nor taken away.
TEST(WorkFile, CannotBeMadeWhereSomethingHasItsName) {
    for (const std::string& there : {wholefile::kFolder, std::string("stale")}) {
        SCOPED_TRACE(there);
        testfiles::ScopedTempDir dir;
        testfiles::WriteFiles(dir.path(), {{"scr000.tmp", there}, {"scr000.sav", "old"}});
        {
            WorkFile work(dir / "scr000.tmp");
            EXPECT_EQ(work.stream(), nullptr);
            EXPECT_FALSE(work.Close());
            EXPECT_FALSE(work.Flush());
            EXPECT_FALSE(work.CommitAs(dir / "scr000.sav"));
        }
        EXPECT_EQ(testfiles::DirectoryContents(dir.path()),
                  (testfiles::Files{{"scr000.tmp", there}, {"scr000.sav", "old"}}));
    }
}

}  // namespace
