// The registry's Windows path turned into this machine's path, as Wine would open it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "app/install_dir.h"
#include "platform/registry/paths.h"
#include "registry_fixture.h"
#include "test_files.h"

namespace {

// Each row's placeholders are filled in per run, since the game directory is a new temporary
// folder each time.
struct PathCase {
    const char* name;
    std::string value;     // %g stands for the game directory as Z: names it
    std::string expected;  // %p stands for the prefix, %g for the game directory's real path
    bool exists;           // whether the lookup finds a folder there
};

// Replaces every occurrence. The search resumes past the inserted text, so a replacement that
// contains the pattern is not replaced again: Fill("%g\\%g", "%g", "X") gives "X\\X".
std::string Fill(std::string text, const std::string& pattern, const std::string& with) {
    for (std::size_t at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, at + with.size())) {
        text.replace(at, pattern.size(), with);
    }
    return text;
}

TEST(LookUpInstallDir, FindsTheDirectoryThroughWinesDrives) {
    const PathCase cases[] = {
        {"drive Z: is the root", "Z:%g", "%g", true},
        {"a trailing separator is not doubled", "Z:%g\\", "%g", true},
        {"components match without case", "z:%G", "%g", true},
        {"drive C: is the prefix's drive_c", "C:\\Program Files\\Quilmo\\ORVANE",
         "%p/drive_c/Program Files/Quilmo/Orvane", true},
        {"a missing component is kept as written", "C:\\Games\\Missing",
         "%p/drive_c/Games/Missing", false},
        {"a drive Wine does not have", "Q:\\Games", "%p/dosdevices/q:/Games", false},
        {".. stops at the drive's root", "C:\\..\\..\\Games\\..\\..\\Games", "%p/drive_c/Games", true},
        {"a UNC path is found in dosdevices/unc", "\\\\Server\\Share\\orvane",
         "%p/dosdevices/unc/server/share/Orvane", true},
        {".. stops at the share", "\\\\server\\share\\..\\..\\Orvane",
         "%p/dosdevices/unc/server/share/Orvane", true},
        {"a UNC path of a share Wine does not have", "\\\\server\\other\\Orvane",
         "%p/dosdevices/unc/server/other/Orvane", false},
    };
    for (const PathCase& row : cases) {
        SCOPED_TRACE(row.name);
        RegistryFixture registry("Software\\Quilmo\\Orvane");
        const std::string prefix = registry.prefix();
        // Lays out a prefix in the form Wine uses. The c: link points to drive_c and the z: link
        // to the root, and there is no q: link, so the Q: row finds nothing.
        testfiles::fs::create_directories(prefix + "/dosdevices");
        testfiles::fs::create_directories(prefix + "/drive_c/Program Files/Quilmo/Orvane");
        testfiles::fs::create_directories(prefix + "/drive_c/Games");
        testfiles::fs::create_directories(prefix + "/dosdevices/unc/server/share/Orvane");
        ASSERT_EQ(symlink("../drive_c", (prefix + "/dosdevices/c:").c_str()), 0);
        ASSERT_EQ(symlink("/", (prefix + "/dosdevices/z:").c_str()), 0);
        testfiles::ScopedTempDir game;
        testfiles::fs::create_directory(game.path() / "Game");
        // The canonical path resolves any links in the temporary folder's own path, so it is the
        // form the lookup is expected to give.
        const std::string gamePath = testfiles::fs::canonical(game.path() / "Game").string();
        std::string windowsGame = gamePath;
        // With backslashes, the real path is the game directory as drive Z: names it.
        for (char& c : windowsGame) c = c == '/' ? '\\' : c;
        // The path ends in "Game", so dropping four characters and adding "GAME" gives the same
        // directory in other case, for the row that matches without case.
        std::string upperGame = windowsGame.substr(0, windowsGame.size() - 4) + "GAME";

        const std::string value = Fill(Fill(row.value, "%g", windowsGame), "%G", upperGame);
        registry.SetString("InstallDir", value);
        // Rows whose value starts with a backslash are UNC rows and expect the prefix as given.
        // Drive rows expect its canonical form.
        const std::string realPrefix = testfiles::fs::canonical(prefix).string();
        const std::string expected = Fill(Fill(row.expected, "%g", gamePath), "%p",
                                          row.value[0] == '\\' ? prefix : realPrefix);
        // The mapping is checked for every row, the missing ones included. Only the lookup below
        // depends on whether the folder is there.
        EXPECT_EQ(NativeInstallPath(value), expected);
        // The lookup adds the separator, and gives nothing for a folder that is not there.
        EXPECT_EQ(LookUpInstallDir(), row.exists ? expected + "/" : "");
    }
}

}  // namespace
