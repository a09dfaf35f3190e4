/*
 * Tests reading the game's install folder from the registry through RegistryFixture, which works
 * natively and under Windows. ReadRegistryString returns text up to its first zero byte. A value
 * too long for a 1024-byte buffer, measured as stored and counted in CP932 bytes, yields an empty
 * result, as does any value that is missing. LookUpInstallDir yields nothing when the key, the
 * value or the folder is missing. It accepts only a full Windows path, checked from a working
 * folder where a relative value would still name an existing folder.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/install_dir.h"
#include "platform/registry/paths.h"
#include "registry_fixture.h"
#include "test_files.h"

namespace {

// A key of the tests' own, apart from the game's, created and removed for each row.
const char kTestKey[] = "Software\\OrvaneSavefixTests\\Reader";

std::string Repeat(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += text;
    return repeated;
}

struct ReadCase {
    const char* name;
    std::function<void(RegistryFixture&)> prepare;
    std::string expected;
};

TEST(ReadRegistryString, ReadsTheValueAsTextUpToItsFirstZeroByte) {
    // 1023 bytes plus the zero byte is exactly 1024, the largest string that is read whole.
    const std::string fits(1023, 'p');  // with its zero byte, exactly the 1024-byte buffer
    const std::string fullBuffer(1024, 'b');
    const ReadCase cases[] = {
        {"a string", [](RegistryFixture& r) { r.SetString("InstallDir", "D:\\Games\\Story"); },
         "D:\\Games\\Story"},
        {"value names compare without case",
         [](RegistryFixture& r) { r.SetString("installdir", "C:\\x"); }, "C:\\x"},
        {"an expandable string is expanded",
         [](RegistryFixture& r) {
             // Set before the value is read, so expansion finds it.
             RegistryFixture::SetProcessVariable("ORVANE_GAMES", "D:\\Games");
             r.SetExpandString("InstallDir", "%ORVANE_GAMES%\\Orvane");
         },
         "D:\\Games\\Orvane"},
        {"a variable that is not set stays as written",
         [](RegistryFixture& r) { r.SetExpandString("InstallDir", "%ORVANE_UNSET%\\x%"); },
         "%ORVANE_UNSET%\\x%"},
        {"a plain string is never expanded",
         [](RegistryFixture& r) {
             // Set, yet the value is a plain string, so the text comes back with its %...% marks
             // intact.
             RegistryFixture::SetProcessVariable("ORVANE_GAMES", "D:\\Games");
             r.SetString("InstallDir", "%ORVANE_GAMES%");
         },
         "%ORVANE_GAMES%"},
        {"an expandable string is measured as stored: it fits, and expands past 1024 bytes",
         [&](RegistryFixture& r) {
             // The stored value is only "%ORVANE_LONG%\x", well under the limit; expanded it is
             // 1025 bytes and is still returned whole, because the limit applies to the stored
             // form.
             RegistryFixture::SetProcessVariable("ORVANE_LONG", fits);
             r.SetExpandString("InstallDir", "%ORVANE_LONG%\\x");
         },
         fits + "\\x"},
        {"an expandable string too long as stored",
         [&](RegistryFixture& r) { r.SetExpandString("InstallDir", fits + "%"); }, ""},
        {"an empty string", [](RegistryFixture& r) { r.SetString("InstallDir", ""); }, ""},
        {"a key without the value",
         [](RegistryFixture& r) { r.SetString("Other", "C:\\x"); }, ""},
        {"an empty key", [](RegistryFixture& r) { r.CreateKey(); }, ""},
        {"no key", [](RegistryFixture&) {}, ""},
        {"a string that just fits", [&](RegistryFixture& r) { r.SetString("InstallDir", fits); },
         fits},
        {"a string one byte too long",
         [&](RegistryFixture& r) { r.SetString("InstallDir", fits + "p"); }, ""},
        {"a number is read as bytes",
         [](RegistryFixture& r) { r.SetDword("InstallDir", 0x00434241); }, "ABC"},
        {"the number 0", [](RegistryFixture& r) { r.SetDword("InstallDir", 0); }, ""},
        {"bytes that fill the buffer without a zero byte",
         [&](RegistryFixture& r) { r.SetBinary("InstallDir", fullBuffer); }, fullBuffer},
        {"bytes that overflow the buffer",
         [&](RegistryFixture& r) { r.SetBinary("InstallDir", fullBuffer + "b"); }, ""},
        {"a Japanese string is measured in CP932: 511 kana and the zero byte fit",
         [](RegistryFixture& r) { r.SetString("InstallDir", Repeat("ゲ", 511)); },
         Repeat("ゲ", 511)},
        {"512 kana take 1025 bytes in CP932: too long",
         [](RegistryFixture& r) { r.SetString("InstallDir", Repeat("ゲ", 512)); }, ""},
        {"bytes are CP932", [](RegistryFixture& r) { r.SetBinary("InstallDir", "C:\\\x83\x51"); },
         "C:\\ゲ"},
        {"bytes with a zero byte inside",
         [](RegistryFixture& r) { r.SetBinary("InstallDir", std::string("ab\0cd", 5)); }, "ab"},
    };
    // A new fixture for each row clears the key, so values from one row never reach another; the
    // process variables, though, stay set.
    for (const ReadCase& row : cases) {
        SCOPED_TRACE(row.name);
        RegistryFixture registry(kTestKey);
        row.prepare(registry);
        EXPECT_EQ(ReadRegistryString(kTestKey, "InstallDir"), row.expected);
    }
}

TEST(LookUpInstallDir, LeavesItEmptyWhenTheGameIsNotInstalled) {
    const ReadCase cases[] = {
        {"no key", [](RegistryFixture&) {}, ""},
        {"no value", [](RegistryFixture& r) { r.CreateKey(); }, ""},
        {"an empty value", [](RegistryFixture& r) { r.SetString("InstallDir", ""); }, ""},
        {"a value naming no folder",
         [](RegistryFixture& r) { r.SetString("InstallDir", "C:\\No\\Such\\Folder"); }, ""},
    };
    for (const ReadCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The game's own key, the one LookUpInstallDir is expected to read.
        RegistryFixture registry("Software\\Quilmo\\Orvane");
        row.prepare(registry);
        EXPECT_EQ(LookUpInstallDir(), row.expected);
    }
}

// The Windows path of a folder this program can see: natively through drive Z:, as Wine has it.
std::string WindowsPathOf(const testfiles::fs::path& folder) {
    // canonical resolves links and requires the folder to exist, so the result matches the path
    // the program itself will see.
    std::string path = testfiles::fs::canonical(folder).string();
    // On Windows the path is already in Windows form.
    if (kPathSeparator[0] == '\\') return path;
    // Natively "/tmp/x/Game" becomes "\tmp\x\Game" and then "Z:\tmp\x\Game", with Z: mapped to the
    // root as in Wine.
    for (char& c : path) c = c == '/' ? '\\' : c;
    return "Z:" + path;
}

struct FullPathCase {
    const char* name;
    // %f stands for the game folder's full path (C:\...\Game), %d for its drive (C:), %r for
    // the path without its drive (\...\Game).
    std::string value;
    // Whether IsFullWindowsPath should accept the value, and with it whether LookUpInstallDir
    // should find the game installed.
    bool installed;
};

// Fills the marks from the full path: for "C:\a\Game", %d becomes "C:" and %r becomes "\a\Game".
// Each search starts over from the beginning after a replacement.
std::string Filled(std::string text, const std::string& full) {
    const std::pair<std::string, std::string> fills[] = {
        {"%f", full}, {"%d", full.substr(0, 2)}, {"%r", full.substr(2)}};
    for (const auto& [mark, with] : fills) {
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
            text.replace(at, mark.size(), with);
        }
    }
    return text;
}

// Started in a folder that holds a folder "Game": a value that is not a full path would name it,
// or the starting folder itself.
TEST(LookUpInstallDir, TakesOnlyAFullPath) {
    const FullPathCase cases[] = {
        {".", ".", false},
        {"a bare name", "Game", false},
        {".\\name", ".\\Game", false},
        {"a drive without its root", "%dGame", false},
        {"a root without a drive", "%r", false},
        {"a root without a drive, forward slashes", "/Game/../%r", false},
        {"a device path", "\\\\?\\%f", false},
        {"a UNC path without its share", "\\\\server", false},
        {"a drive's root", "%d\\", true},
        {"a full path", "%f", true},
        {"a full path that ends in a separator", "%f\\", true},
        {"a full path with forward slashes, as Windows also takes them", "%d/%r/../Game", true},
    };
    // A "Game" folder inside the working folder, so that ".\Game", "Game" and "%dGame" would all
    // name a folder that exists if the value were taken as relative.
    testfiles::ScopedTempDir started;
    testfiles::fs::create_directory(started.path() / "Game");
    const std::string full = WindowsPathOf(started.path() / "Game");
    const testfiles::fs::path before = testfiles::fs::current_path();
    // The working folder changes for this whole test and is put back after the loop; EXPECT
    // failures do not stop the loop, so the restore always runs.
    testfiles::fs::current_path(started.path());
    for (const FullPathCase& row : cases) {
        const std::string value = Filled(row.value, full);
        SCOPED_TRACE(std::string(row.name) + ": " + value);
        RegistryFixture registry("Software\\Quilmo\\Orvane");
        // Natively, Windows paths resolve through dosdevices in the prefix: a z: link to "/" lets
        // "Z:\..." name the real folder.
        if (!registry.prefix().empty()) {  // natively: drive Z: is the root, as in Wine
            testfiles::fs::create_directories(registry.prefix() + "/dosdevices");
            testfiles::fs::create_directory_symlink("/", registry.prefix() + "/dosdevices/z:");
        }
        registry.SetString("InstallDir", value);
        EXPECT_EQ(IsFullWindowsPath(value), row.installed);
        // An empty result means not installed, which must agree with IsFullWindowsPath for the
        // same value.
        EXPECT_EQ(LookUpInstallDir().empty(), !row.installed);
    }
    testfiles::fs::current_path(before);
}

}  // namespace
