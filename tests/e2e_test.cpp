// The whole program, run as a player runs it, its output compared byte for byte and every file
// of the game folder checked afterwards.
//
// What Wine 8's console passes from a terminal to ReadConsoleInputW (measured with a probe that
// printed each key event): function keys, alone and with Shift, Ctrl or Alt (ESC O P,
// ESC [ 17 ; 2 ~, ESC [ 18 ; 3 ~); cursor keys in their ESC O form and with modifiers
// (ESC [ 1 ; 5 A, as Ctrl with no ENHANCED_KEY flag); Alt with a key (as Alt pressed, then the
// key with its character and LEFT_ALT_PRESSED); a kana or a full-width letter typed in UTF-8 (as
// one key event with the character and no virtual key); Enter. It does not pass: Ctrl+C (no
// event at all, and the program goes on), a cursor key as ESC [ A (a lone Escape, and the rest
// is lost), and a lone Escape (an Escape event without its character, after which the next key
// is lost). Wine's console also reads the terminal only when the program asks for a key, so a
// key typed before the program started is not yet in the console's buffer when the program
// discards typed-ahead keys, and answers the prompt; keys typed together with the answer are in
// the buffer and are discarded. Rows that need what Wine does not pass are native only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "formatted.h"
#include "texts/texts.h"
#include "installation_layout.h"
#include "platform/text/cp932.h"
#include "program_runner.h"
#include "save_fixtures.h"
#include "test_files.h"

namespace {

using namespace runner;
using testfiles::Files;

const testing::Environment* const kWine = testing::AddGlobalTestEnvironment(new WineEnvironment);

const std::string kSave = savefixtures::MakeSave(
    "$scriptFilename\tch02.s\n$stackPointer\t1\n$lastScriptPointer\t5120\n$flag\t1\n_t\nplain\n");
const std::string kSaveCorrected = savefixtures::MakeSave(
    "$scriptFilename\tch02.s\n$stackPointer\t1\n$lastScriptPointer\t4\nplain\n");
const std::string kSave2 = savefixtures::MakeSave("$lastScriptPointer\t9\r\n$scriptFilename\tb\r\n");
const std::string kSave2Corrected = savefixtures::MakeSave("$lastScriptPointer\t4\n$scriptFilename\tb\r\n");

const Files kInstalled = {{"scr000.sav", kSave}, {"scr003.sav", kSave2}, {"a0.dat", "read"},
                          {"S01.DAT", "read"}, {"a0.data", "kept"}, {"game.exe", "MZ"}};
// The read history is set aside under its backup names, out of the game's sight.
const Files kCorrected = {{"scr000.sav", kSaveCorrected}, {"scr000.old", kSave},
                          {"scr003.sav", kSave2Corrected}, {"scr003.old", kSave2},
                          {"a0.dat.old", "read"}, {"S01.DAT.old", "read"},
                          {"a0.data", "kept"}, {"game.exe", "MZ"}};
// The corrected folder after the restore program: each save and its backup have changed places,
// and the read history is back.
const Files kRestored = {{"scr000.sav", kSave}, {"scr000.old", kSaveCorrected},
                         {"scr003.sav", kSave2}, {"scr003.old", kSave2Corrected},
                         {"a0.dat", "read"}, {"S01.DAT", "read"},
                         {"a0.data", "kept"}, {"game.exe", "MZ"}};

enum class Registered {
    Installed,
    NotInstalled,
    FolderGone,
    OtherSpelling,  // in capitals, with a doubled separator: the same folder to Windows
    ShortName,      // by its 8.3 short name, as Wine gives it: Windows only
};

using Presses = std::vector<std::string>;

// Keys pressed one after another, each as the terminal's bytes.
template <typename... Key>
Presses Keys(Key... keys) {
    return {keys...};
}

// The 8.3 short form of a folder's Windows path, as Wine gives it. A Wine process on a loaded
// machine now and then ends before its program starts (see RunProgram): the helper is started
// again when it said nothing.
std::string ShortPathOf(const fs::path& dir) {
    const std::string command = "'" + WineLoader() + "' '" + Variable("ORVANE_SHORT_PATH") + "' '" +
                                layout::WindowsPath(fs::canonical(dir)) + "' 2>/dev/null";
    std::string path;
    for (int attempt = 0; attempt < 3 && path.empty(); ++attempt) {
        std::FILE* helper = popen(command.c_str(), "r");
        char buffer[512];
        while (helper != nullptr && std::fgets(buffer, sizeof buffer, helper) != nullptr) {
            path += buffer;
        }
        if (helper != nullptr) pclose(helper);
    }
    return path;
}

// A program standing in for the game, running while the dialogue runs.
enum class Game {
    None,
    InFolder,         // from the game's folder
    InFolderBelow,    // from a folder in the game's folder: no sign of the game
    Elsewhere,        // from another folder
    StartedAtPrompt,  // from the game's folder, started while the prompt waits
};

// Where and how the program is started.
struct Situation {
    Registered registered = Registered::Installed;
    bool withConsole = true;
    std::vector<std::string> args;
    Presses typedAhead;       // before the program has said anything
    bool nativeOnly = false;  // keys Wine's console does not pass (see the top of this file)
    bool wineOnly = false;
    bool restore = false;     // the restore program, in a corrected folder
    Game game = Game::None;
    // Natively, the game as Wine shows a Windows program: its process's file is Wine's loader,
    // elsewhere, and its command line begins with the program's Windows name.
    bool gameUnderWine = false;
    std::string gameName;  // the stand-in's file name; empty: a launcher's
    bool fromGameFolder = false;  // both programs copied into the game's folder, run from there
};

Situation Installed() { return {}; }
Situation Registering(Registered registered) {
    Situation situation;
    situation.registered = registered;
    return situation;
}
Situation NotInstalled() { return Registering(Registered::NotInstalled); }
Situation FolderGone() { return Registering(Registered::FolderGone); }
Situation WithoutConsole() {
    Situation situation;
    situation.withConsole = false;
    return situation;
}
Situation WithArguments(std::vector<std::string> args) {
    Situation situation;
    situation.args = std::move(args);
    return situation;
}
Situation OnlyNatively(Situation situation) {
    situation.nativeOnly = true;
    return situation;
}
Situation OnlyUnderWine(Situation situation) {
    situation.wineOnly = true;
    return situation;
}
Situation Restoring(Situation situation) {
    situation.restore = true;
    return situation;
}
Situation WithGame(Game game, Situation situation = Installed()) {
    situation.game = game;
    return situation;
}
// Natively only: under Wine every game is a Windows program.
Situation WithWineGame(Game game) {
    Situation situation = OnlyNatively(WithGame(game));
    situation.gameUnderWine = true;
    return situation;
}
// The game under a name of its own, running from the game's folder.
Situation WithGameNamed(const std::string& name) {
    Situation situation = WithGame(Game::InFolder);
    situation.gameName = name;
    return situation;
}
Situation FromGameFolder(Situation situation) {
    situation.fromGameFolder = true;
    return situation;
}
Situation KeysTypedAhead(Presses keys) {
    Situation situation;
    situation.typedAhead = std::move(keys);
    return OnlyNatively(situation);
}

// What the program says after its banner, and the game folder afterwards.
struct Outcome {
    std::string said;
    Files after;
    const char* banner = texts::kBanner;
};

Outcome Confirmed(const std::vector<int>& slots) {
    std::string said = Said(texts::kNotice) + Said(texts::kPrompt) + Said(texts::kYes) +
                       Said(texts::kPurgingReadHistory) + Said(texts::kCorrectingSaves);
    for (const int slot : slots) said += SaidSlot(slot);
    return {said + Said(texts::kDone), kCorrected};
}

Outcome Declined() {
    return {Said(texts::kNotice) + Said(texts::kPrompt) + Said(texts::kNo), kInstalled};
}

Outcome ToldNotInstalled() { return {Said(texts::kNotInstalled), kInstalled}; }

std::string SaidRestoring(int slot) { return Said(FormatText(texts::kRestoringSlot, slot)); }

Outcome Restored(const std::vector<int>& slots) {
    std::string said = Said(texts::kRestoreNotice) + Said(texts::kPrompt) + Said(texts::kYes) +
                       Said(texts::kRestoringSaves);
    for (const int slot : slots) said += SaidRestoring(slot);
    return {said + Said(texts::kDone), kRestored, texts::kRestoreBanner};
}

// Where the running game's file name is said; it is known once the game runs.
const std::string kTheGame = "<the game>";

Outcome ToldGameRunning(const Files& after = kInstalled, const char* banner = texts::kBanner) {
    return {Said(FormatText(texts::kGameRunning, kTheGame.c_str())), after, banner};
}

// The game started while the prompt waited: looked for again after the answer.
Outcome ToldGameRunningAfterYes(bool restore = false) {
    return {Said(restore ? texts::kRestoreNotice : texts::kNotice) + Said(texts::kPrompt) +
                Said(texts::kYes) + ToldGameRunning().said,
            restore ? kCorrected : kInstalled, restore ? texts::kRestoreBanner : texts::kBanner};
}

Outcome RestoreDeclined() {
    return {Said(texts::kRestoreNotice) + Said(texts::kPrompt) + Said(texts::kNo), kCorrected,
            texts::kRestoreBanner};
}

Outcome RestoreToldNotInstalled() {
    return {Said(texts::kNotInstalled), kCorrected, texts::kRestoreBanner};
}

// The game's stand-in, copied to where the row wants it and running until the object goes.
class StandInGame {
public:
    StandInGame(const fs::path& gameDir, Game where, bool underWine, const std::string& name) {
        const fs::path folder = where == Game::InFolderBelow ? gameDir / "sub"
                                : where == Game::Elsewhere   ? elsewhere_.path()
                                                             : gameDir;
        fs::create_directories(folder);
        const std::string waitingGame = Variable("ORVANE_WAITING_GAME");
        file_ = folder / (!name.empty()                ? name
                          : UnderWine() || underWine ? "launcher.exe"
                                                     : "launcher");
        fs::copy_file(waitingGame, file_);
        if (underWine) {
            // As Wine shows its programs: Wine's loader runs, the Windows name is on show.
            helper_ = std::make_unique<MarkedHelper>(
                std::vector<std::string>{layout::WindowsPath(file_)}, waitingGame);
        } else {
            helper_ = std::make_unique<MarkedHelper>(std::vector<std::string>{HelperPath(file_)});
        }
        if (where == Game::InFolderBelow) added_["sub"] = wholefile::kFolder;
        if (folder == gameDir) added_[file_.filename().string()] = testfiles::ReadFile(file_);
    }
    bool running() const { return helper_->ready(); }
    // As the program names it.
    std::string said() const { return PathSaid(file_.parent_path(), file_.filename().string()); }
    // What it put in the game's folder.
    const Files& added() const { return added_; }

private:
    testfiles::ScopedTempDir elsewhere_;
    fs::path file_;
    std::unique_ptr<MarkedHelper> helper_;
    Files added_;
};

// Copies both programs into the game's folder; gives the copy of the one to run.
fs::path CopyProgramsInto(const fs::path& dir, bool restore, Files& added) {
    for (const std::string& program : {ProgramPath(), RestoreProgramPath()}) {
        const fs::path copy = dir / fs::path(program).filename();
        fs::copy_file(program, copy);
        added[copy.filename().string()] = testfiles::ReadFile(copy);
    }
    return dir / fs::path(restore ? RestoreProgramPath() : ProgramPath()).filename();
}

struct DialogueCase {
    const char* name;
    Situation situation;
    Presses atPrompt;
    Presses atEnd;
    Outcome outcome;
};

std::string Ended(const std::string& said, const char* banner = texts::kBanner) {
    return Said(banner) + said + Said(texts::kPressAnyKey) + Said(texts::kLineEnd);
}

TEST(Program, RunsTheDialogue) {
    ORVANE_REQUIRE_PROGRAM();
    const std::vector<int> slots = {0, 3};
    const DialogueCase cases[] = {
        {"y confirms; other keys at the prompt change nothing", Installed(),
         Keys("x", "1", " ", "\r", "\x1bOA", "y"), Keys("k"), Confirmed(slots)},
        {"Y confirms", Installed(), Keys("Y"), Keys("\r"), Confirmed(slots)},
        {"n declines and touches nothing", Installed(), Keys("n"), Keys("k"), Declined()},
        {"the key that answered the prompt, pressed again, answers the closing request",
         Installed(), Keys("n"), Keys("n"), Declined()},
        {"N declines; arguments are ignored", WithArguments({"--force", "y"}), Keys("N"),
         Keys(" "), Declined()},
        {"not installed: no notice, no prompt", NotInstalled(), Keys(), Keys("k"),
         ToldNotInstalled()},
        {"a registered folder that is gone: not installed", FolderGone(), Keys(), Keys("k"),
         ToldNotInstalled()},
        {"no console: the answer is no and the program ends", WithoutConsole(), Keys(), Keys(),
         Declined()},
        {"function keys and Ctrl+C at the prompt change nothing", Installed(),
         Keys("\x1bOP", "\x1b[21~", "\x1b[24~", "\x03", "\x1a", "y"), Keys("k"),
         Confirmed(slots)},
        {"Shift+F6, Alt+2 and Alt+F7, whose second codes were Y, y and n, change nothing",
         Installed(), Keys("\x1b[17;2~", "\x1b" "2", "\x1b[18;3~", "y"), Keys("k"),
         Confirmed(slots)},
        {"Alt+y and Alt+n change nothing", Installed(), Keys("\x1by", "\x1bn", "n"), Keys("k"),
         Declined()},
        {"a kana (zu) and a full-width y change nothing", Installed(),
         Keys("\xe3\x82\xba", "\xef\xbd\x99", "n"), Keys("k"), Declined()},
        {"a y typed before the prompt is shown does not answer it", KeysTypedAhead(Keys("y")),
         Keys("n"), Keys("k"), Declined()},
        {"keys pressed while the correction runs do not answer the closing request", Installed(),
         Keys("yy\r"), Keys("k"), Confirmed(slots)},
        {"Escape and cursor keys as ESC [ at the prompt change nothing", OnlyNatively(Installed()),
         Keys("\x1b", "\x1b[A", "\x1b[1;5A", "y"), Keys("k"), Confirmed(slots)},
        {"Ctrl+C at the closing request ends the program like any key",
         OnlyNatively(Installed()), Keys("n"), Keys("\x03"), Declined()},
        {"Escape at the closing request ends the program", OnlyNatively(NotInstalled()), Keys(),
         Keys("\x1b"), ToldNotInstalled()},
        {"restore: y swaps every save with its backup; other keys change nothing",
         Restoring(Installed()), Keys("x", "\r", "\x1bOP", "y"), Keys("k"), Restored(slots)},
        {"restore: N declines and touches nothing; arguments are ignored",
         Restoring(WithArguments({"--force", "y"})), Keys("N"), Keys(" "), RestoreDeclined()},
        {"restore: not installed", Restoring(NotInstalled()), Keys(), Keys("k"),
         RestoreToldNotInstalled()},
        {"restore: a registered folder that is gone", Restoring(FolderGone()), Keys(), Keys("k"),
         RestoreToldNotInstalled()},
        {"restore: no console: the answer is no", Restoring(WithoutConsole()), Keys(), Keys(),
         RestoreDeclined()},
        {"restore: a y typed before the prompt is shown does not answer it",
         Restoring(KeysTypedAhead(Keys("y"))), Keys("n"), Keys("k"), RestoreDeclined()},
        {"a program running from the game's folder: told, with no notice, and nothing touched",
         WithGame(Game::InFolder), Keys(), Keys("k"), ToldGameRunning()},
        {"a game folder registered in capitals and with a doubled separator is the same folder",
         WithGame(Game::InFolder, Registering(Registered::OtherSpelling)), Keys(), Keys("k"),
         ToldGameRunning()},
        {"a game folder registered by its 8.3 short name is the same folder",
         OnlyUnderWine(WithGame(Game::InFolder, Registering(Registered::ShortName))), Keys(),
         Keys("k"), ToldGameRunning()},
        {"a Windows program that Wine runs from the game's folder: told",
         WithWineGame(Game::InFolder), Keys(), Keys("k"), ToldGameRunning()},
        // The game may well be named like the tool; only the tool's own two names are not the
        // game's, in any case, with or without .exe.
        {"a game named Orvane.exe: told", WithGameNamed("Orvane.exe"), Keys(), Keys("k"),
         ToldGameRunning()},
        {"a game named orvane.exe: told", WithGameNamed("orvane.exe"), Keys(), Keys("k"),
         ToldGameRunning()},
        {"a program named ORVANE-SAVEFIX-OLD.EXE: told", WithGameNamed("ORVANE-SAVEFIX-OLD.EXE"),
         Keys(), Keys("k"), ToldGameRunning()},
        {"the program's own name in capitals is no game", WithGameNamed("ORVANE-SAVEFIX.EXE"),
         Keys("y"), Keys("k"), Confirmed(slots)},
        {"the restore program's own name in any case is no game",
         WithGameNamed("Orvane-Savefix-Restore.exe"), Keys("y"), Keys("k"), Confirmed(slots)},
        {"the program's own name without .exe is no game",
         OnlyNatively(WithGameNamed("orvane-savefix")), Keys("y"), Keys("k"), Confirmed(slots)},
        {"the restore program's own name without .exe, in capitals, is no game",
         OnlyNatively(WithGameNamed("ORVANE-SAVEFIX-RESTORE")), Keys("y"), Keys("k"),
         Confirmed(slots)},
        {"a program running from a folder in the game's folder is no sign of the game",
         WithGame(Game::InFolderBelow), Keys("y"), Keys("k"), Confirmed(slots)},
        {"a Windows program that Wine runs from a folder in the game's folder is none either",
         WithWineGame(Game::InFolderBelow), Keys("y"), Keys("k"), Confirmed(slots)},
        {"a program running from another folder is no sign of the game",
         WithGame(Game::Elsewhere), Keys("y"), Keys("k"), Confirmed(slots)},
        {"the game started while the prompt waits: told after yes, and nothing touched",
         WithGame(Game::StartedAtPrompt), Keys("y"), Keys("k"), ToldGameRunningAfterYes()},
        {"a Windows game that Wine starts while the prompt waits: told after yes",
         WithWineGame(Game::StartedAtPrompt), Keys("y"), Keys("k"), ToldGameRunningAfterYes()},
        {"both programs copied into the game's folder, and this one run from there",
         FromGameFolder(Installed()), Keys("y"), Keys("k"), Confirmed(slots)},
        {"restore: a program running from the game's folder: told, and nothing touched",
         Restoring(WithGame(Game::InFolder)), Keys(), Keys("k"),
         ToldGameRunning(kCorrected, texts::kRestoreBanner)},
        {"restore: the game started while the prompt waits: told after yes",
         Restoring(WithGame(Game::StartedAtPrompt)), Keys("y"), Keys("k"),
         ToldGameRunningAfterYes(true)},
        {"restore: both programs copied into the game's folder, and this one run from there",
         Restoring(FromGameFolder(Installed())), Keys("y"), Keys("k"), Restored(slots)},
    };
    for (const DialogueCase& row : cases) {
        const Situation& situation = row.situation;
        if ((situation.nativeOnly && UnderWine()) || (situation.wineOnly && !UnderWine())) continue;
        SCOPED_TRACE(row.name);
        if (situation.restore) ORVANE_REQUIRE_RESTORE_PROGRAM();
        GameFolder installation(situation.restore ? kCorrected : kInstalled);
        if (situation.registered == Registered::OtherSpelling) {
            std::string value = layout::WindowsPath(fs::canonical(installation.dir()));
            for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            installation.RegisterValue(value.insert(value.rfind('\\'), "\\"));
        } else if (situation.registered == Registered::ShortName) {
            const std::string shortPath = ShortPathOf(installation.dir());
            ASSERT_NE(shortPath.find('~'), std::string::npos) << "no short name: " << shortPath;
            installation.RegisterValue(shortPath);
        } else if (situation.registered != Registered::Installed) {
            installation.Register(situation.registered != Registered::NotInstalled,
                                  situation.registered == Registered::FolderGone ? "\\Gone" : "");
        }
        RunOptions options;
        if (situation.restore) options.program = RestoreProgramPath();
        Files added;  // what the row puts in the game's folder besides the game's files
        if (situation.fromGameFolder) {
            options.program = CopyProgramsInto(installation.dir(), situation.restore, added).string();
        }
        std::unique_ptr<StandInGame> game;
        const auto startGame = [&](Game where) {
            game = std::make_unique<StandInGame>(installation.dir(), where, situation.gameUnderWine,
                                                 situation.gameName);
            added.insert(game->added().begin(), game->added().end());
        };
        if (situation.game != Game::None && situation.game != Game::StartedAtPrompt) {
            startGame(situation.game);
            ASSERT_TRUE(game->running()) << "the game's stand-in did not start";
        }
        if (!situation.typedAhead.empty()) options.script.push_back({"", situation.typedAhead});
        if (!row.atPrompt.empty()) {
            options.script.push_back({Said(texts::kPrompt), row.atPrompt});
            if (situation.game == Game::StartedAtPrompt) {
                options.script.back().beforePresses = [&](pid_t) { startGame(Game::InFolder); };
            }
        }
        if (!row.atEnd.empty()) options.script.push_back({Said(texts::kPressAnyKey), row.atEnd});
        options.withConsole = situation.withConsole;
        options.args = situation.args;
        const Finished run = RunProgram(options);
        // A run that never ends waits out its time limit: the rows after it would too.
        ASSERT_TRUE(run.finished) << Describe(run);
        EXPECT_FALSE(run.endedBeforeKeys) << Describe(run);
        EXPECT_EQ(run.exitStatus, 0);
        std::string said = row.outcome.said;
        if (const std::size_t at = said.find(kTheGame); at != std::string::npos) {
            ASSERT_TRUE(game && game->running()) << "the game's stand-in did not start";
            said.replace(at, kTheGame.size(), game->said());
        }
        EXPECT_EQ(run.output, Ended(said, row.outcome.banner)) << Describe(run);
        Files after = row.outcome.after;
        after.insert(added.begin(), added.end());
        EXPECT_EQ(testfiles::DirectoryContents(installation.dir()), after);
    }
}


// A second copy of either program, started while the first is at work or after it was killed.
// How the second copy is given the Wine prefix natively: as the first is, or spelled otherwise.
enum class Spelled { AsTheFirst, WithATrailingSeparator, ThroughALink };

struct OneRunCase {
    const char* name;
    bool firstRestores;
    bool secondRestores;
    bool firstKilled;  // at its prompt, before the second starts
    Spelled prefix = Spelled::AsTheFirst;
};

TEST(Program, RunsOneAtATime) {
    ORVANE_REQUIRE_PROGRAM();
    ORVANE_REQUIRE_RESTORE_PROGRAM();
    const OneRunCase cases[] = {
        {"a second copy of the program while the first waits at its prompt", false, false, false},
        {"the restore program while the program waits at its prompt", false, true, false},
        {"the program while the restore program waits at its prompt", true, false, false},
        {"a second copy of the restore program while the first waits at its prompt", true, true,
         false},
        {"a second copy of the program after the first was killed at its prompt", false, false,
         true},
        {"the restore program after the program was killed at its prompt", false, true, true},
        {"the program after the restore program was killed at its prompt", true, false, true},
        {"a second copy of the restore program after the first was killed at its prompt", true,
         true, true},
        // Natively the claim is the prefix's as the file system knows it, not as it is spelled.
        {"a second copy given the prefix with a trailing separator", false, false, false,
         Spelled::WithATrailingSeparator},
        {"a second copy given the prefix through a link to it", false, true, false,
         Spelled::ThroughALink},
    };
    const auto programOf = [](bool restore) { return restore ? RestoreProgramPath() : ProgramPath(); };
    const auto bannerOf = [](bool restore) { return restore ? texts::kRestoreBanner : texts::kBanner; };
    for (const OneRunCase& row : cases) {
        if (row.prefix != Spelled::AsTheFirst && UnderWine()) continue;  // a prefix is Wine's own
        SCOPED_TRACE(row.name);
        const Files& before = row.firstRestores ? kCorrected : kInstalled;
        GameFolder installation(before);
        RunOptions second;
        second.program = programOf(row.secondRestores);
        testfiles::ScopedTempDir links;
        if (row.prefix == Spelled::WithATrailingSeparator) {
            second.environment = {"WINEPREFIX=" + Variable("WINEPREFIX") + "/"};
        } else if (row.prefix == Spelled::ThroughALink) {
            fs::create_directory_symlink(Variable("WINEPREFIX"), links.path() / "prefix");
            second.environment = {"WINEPREFIX=" + (links.path() / "prefix").string()};
        }
        Finished secondRun;
        RunOptions first;
        first.program = programOf(row.firstRestores);
        first.script = Answering("y");
        first.script.front().beforePresses = [&](pid_t firstProgram) {
            if (row.firstKilled) {
                kill(firstProgram, SIGKILL);
                return;
            }
            second.script = Answering("");
            secondRun = RunProgram(second);
        };
        const Finished firstRun = RunProgram(first);
        ASSERT_TRUE(firstRun.finished) << Describe(firstRun);
        if (row.firstKilled) {
            EXPECT_EQ(firstRun.exitStatus, -1) << Describe(firstRun);
            second.script = Answering("n");
            secondRun = RunProgram(second);
            const Outcome declined = row.secondRestores ? RestoreDeclined() : Declined();
            EXPECT_EQ(secondRun.output, Ended(declined.said, declined.banner)) << Describe(secondRun);
            EXPECT_EQ(testfiles::DirectoryContents(installation.dir()), before);
            continue;
        }
        ASSERT_TRUE(secondRun.started) << "the first copy never waited at its prompt:\n"
                                       << Describe(firstRun);
        ASSERT_TRUE(secondRun.finished) << Describe(secondRun);
        EXPECT_EQ(secondRun.output,
                  Ended(Said(texts::kAnotherRunAtWork), bannerOf(row.secondRestores)))
            << Describe(secondRun);
        // The first goes on untouched.
        const std::vector<int> slots = {0, 3};
        const Outcome done = row.firstRestores ? Restored(slots) : Confirmed(slots);
        EXPECT_EQ(firstRun.exitStatus, 0);
        EXPECT_EQ(firstRun.output, Ended(done.said, done.banner)) << Describe(firstRun);
        EXPECT_EQ(testfiles::DirectoryContents(installation.dir()), done.after);
    }
}

// Another program holding a file open, for as long as the object lives: without sharing it, or
// for writing while sharing reads and writes.
class HeldOpen : public MarkedHelper {
public:
    enum class Mode { SharingNothing, Writing };
    explicit HeldOpen(const fs::path& file, Mode mode = Mode::SharingNothing)
        : MarkedHelper(mode == Mode::Writing
                           ? std::vector<std::string>{Variable("ORVANE_HOLD_FILE"),
                                                      HelperPath(file), "writing"}
                           : std::vector<std::string>{Variable("ORVANE_HOLD_FILE"),
                                                      HelperPath(file)}) {}
};

std::string CorrectionSaid(const std::string& slotLines, const std::string& purgeLines = "") {
    return Said(texts::kNotice) + Said(texts::kPrompt) + Said(texts::kYes) +
           Said(texts::kPurgingReadHistory) + purgeLines + Said(texts::kCorrectingSaves) +
           slotLines + Said(texts::kDone);
}

// What the program says of a problem with a file of the game folder.
std::string ProblemSaid(const char* text, const fs::path& dir, const std::string& name) {
    return Said(FormatText(text, PathSaid(dir, name).c_str()));
}

// What the program says where a VirtualStore twin holds the game's files: where they are, as
// Windows names LOCALAPPDATA under Wine (C:\users\<user>\AppData\Local).
std::string ToldTwin(const fs::path& dir) {
    const std::string user = WineEnvironment::LocalAppData().parent_path().parent_path().filename();
    const std::string twin = "C:\\users\\" + user + "\\AppData\\Local\\VirtualStore" +
                             layout::WindowsPath(fs::canonical(dir)).substr(2);
    return Said(FormatText(texts::kGameFilesElsewhere, Cp932FromUtf8(twin).c_str()));
}

// Files as base has them, with some set anew and some gone.
Files With(Files base, const Files& set, const std::vector<std::string>& gone = {}) {
    for (const auto& [name, bytes] : set) base[name] = bytes;
    for (const std::string& name : gone) base.erase(name);
    return base;
}

// Prepares the game folder (and the prefix) before a run; may keep something alive through it.
using Prepare = std::function<std::shared_ptr<void>(const fs::path& dir)>;
// What a run says after the banner, given the game folder.
using SaidIn = std::function<std::string(const fs::path& dir)>;

Prepare Nothing() {
    return [](const fs::path&) { return std::shared_ptr<void>(); };
}

// Makes a file of the game folder read-only.
Prepare ReadOnly(const std::string& name) {
    return [name](const fs::path& dir) {
        fs::permissions(dir / name, fs::perms::owner_write | fs::perms::group_write |
                                        fs::perms::others_write,
                        fs::perm_options::remove);
        return std::shared_ptr<void>();
    };
}

// Writes files into the game folder.
Prepare Writing(const Files& files) {
    return [files](const fs::path& dir) {
        testfiles::WriteFiles(dir, files);
        return std::shared_ptr<void>();
    };
}

// A row of CorrectsTheFilesTheGameUses. By default: a folder "Orvane" with kInstalled in it,
// under C.UTF-8, answered y, every save corrected.
struct FilesCase {
    const char* name;
    bool wineOnly = false;
    std::string folder = "Orvane";  // the game folder's name, inside a temporary folder
    std::string lang = "C.UTF-8";   // the locale: under Wine it sets the ANSI code page
    bool asks = true;               // the run reaches the prompt, which is answered y
    Prepare prepare = Nothing();
    SaidIn said = [](const fs::path&) { return CorrectionSaid(SaidSlot(0) + SaidSlot(3)); };
    Files after = kCorrected;
    Files twinAfter = {};  // a VirtualStore twin's files after the run, if the row makes one

    FilesCase& OnlyUnderWine() {
        wineOnly = true;
        return *this;
    }
    FilesCase& In(const std::string& folderName, const std::string& locale) {
        folder = folderName;
        lang = locale;
        return *this;
    }
    FilesCase& Preparing(Prepare how) {
        prepare = std::move(how);
        return *this;
    }
    FilesCase& Saying(SaidIn what) {
        said = std::move(what);
        return *this;
    }
    // Tells what the run says, and asks nothing.
    FilesCase& Stopping(SaidIn what) {
        asks = false;
        return Saying(std::move(what));
    }
    FilesCase& Leaving(Files files, Files twin = {}) {
        after = std::move(files);
        twinAfter = std::move(twin);
        return *this;
    }
    // A history file that could not be set aside: named, and in the game's sight still.
    FilesCase& HistoryStaying(const std::string& history) {
        said = [history](const fs::path& dir) {
            return CorrectionSaid(SaidSlot(0) + SaidSlot(3),
                                  ProblemSaid(texts::kCannotDelete, dir, history));
        };
        return Leaving(With(kCorrected, {{history, "read"}}, {history + ".old"}));
    }
};

FilesCase Row(const char* name) {
    FilesCase row;
    row.name = name;
    return row;
}

// A VirtualStore twin holding files.
Prepare Twin(const Files& files) {
    return [files](const fs::path& dir) {
        fs::create_directories(VirtualStoreTwin(dir));
        testfiles::WriteFiles(VirtualStoreTwin(dir), files);
        return std::shared_ptr<void>();
    };
}

// A VirtualStore twin with the game's files, while the UAC policy `name` is 0; it is 1 again
// when the result is let go.
Prepare TwinUnderPolicy(const std::string& name) {
    return [name](const fs::path& dir) {
        Twin({{"scr000.sav", kSave2}, {"a0.dat", "read"}})(dir);
        WineEnvironment::SetUacPolicy(name, 0);
        return std::shared_ptr<void>(nullptr,
                                     [name](void*) { WineEnvironment::SetUacPolicy(name, 1); });
    };
}

// Another program holding a file open, for as long as the row runs.
Prepare Hold(const std::string& name, HeldOpen::Mode mode) {
    return [name, mode](const fs::path& dir) {
        auto held = std::make_shared<HeldOpen>(dir / name, mode);
        EXPECT_TRUE(held->ready()) << "the helper could not hold " << name << " open";
        return std::shared_ptr<void>(held);
    };
}

TEST(Program, CorrectsTheFilesTheGameUses) {
    ORVANE_REQUIRE_PROGRAM();
    const Files gameFiles = {{"scr000.sav", kSave2}, {"a0.dat", "read"}};
    const auto saidDamaged = [](const fs::path& dir) {
        return CorrectionSaid(SaidSlot(0) + SaidSlot(3) + SaidSlot(5) +
                              ProblemSaid(texts::kSaveDamaged, dir, "scr005.sav"));
    };
    const Files damagedAfter = With(kCorrected, {{"scr005.sav", "damaged"}});
    // A save held open by another program is named, and stays as it is.
    const auto saidHeld = [](const fs::path& dir) {
        return CorrectionSaid(ProblemSaid(texts::kCannotRead, dir, "scr000.sav") + SaidSlot(3));
    };
    const Files heldAfter = With(kCorrected, {{"scr000.sav", kSave}}, {"scr000.old"});
    const FilesCase cases[] = {
        Row("a Japanese folder with the ANSI code page at 1252")
            .In("ゲーム/オルヴァン", "C.UTF-8")
            .Preparing(Writing({{"scr005.sav", "damaged"}}))
            .Saying(saidDamaged)
            .Leaving(damagedAfter),
        Row("a Japanese folder with the ANSI code page at 932")
            .In("ゲーム/オルヴァン", "ja_JP.UTF-8")
            .Preparing(Writing({{"scr005.sav", "damaged"}}))
            .Saying(saidDamaged)
            .Leaving(damagedAfter),
        Row("a read-only save is reported and left as it is")
            .Preparing(ReadOnly("scr003.sav"))
            .Saying([](const fs::path& dir) {
                return CorrectionSaid(SaidSlot(0) +
                                      ProblemSaid(texts::kCannotReplace, dir, "scr003.sav"));
            })
            .Leaving(With(kCorrected, {{"scr003.sav", kSave2}}, {"scr003.old"})),
        Row("a stale work file that links elsewhere: the file it names is left alone")
            .Preparing([](const fs::path& dir) {
                testfiles::WriteFile(dir / "elsewhere.dat", "not a save");
                fs::create_symlink("elsewhere.dat", dir / "scr003.tmp");
                return std::shared_ptr<void>();
            })
            .Leaving(With(kCorrected, {{"elsewhere.dat", "not a save"}})),
        Row("a FIFO named like a save is an empty slot, and the run does not hang")
            .Preparing([](const fs::path& dir) {
                EXPECT_EQ(mkfifo((dir / "scr005.sav").c_str(), 0644), 0);
                return std::shared_ptr<void>();
            })
            .Leaving(With(kCorrected, {{"scr005.sav", "<other>"}})),
        Row("a save another program holds open is reported and left as it is")
            .OnlyUnderWine()
            .Preparing(Hold("scr000.sav", HeldOpen::Mode::SharingNothing))
            .Saying(saidHeld)
            .Leaving(heldAfter),
        Row("a save the game is writing (sharing reads and writes) is not read")
            .OnlyUnderWine()
            .Preparing(Hold("scr000.sav", HeldOpen::Mode::Writing))
            .Saying(saidHeld)
            .Leaving(heldAfter),
        // Wine shows a file without write permission as read-only; a read-only history file is
        // one the player may have made so on purpose, and Windows would not delete it.
        Row("a read-only history file is named and stays, the others go")
            .Preparing(ReadOnly("a0.dat"))
            .HistoryStaying("a0.dat"),
        Row("a history file the game holds open is named and stays, the others go")
            .OnlyUnderWine()
            .Preparing(Hold("S01.DAT", HeldOpen::Mode::SharingNothing))
            .HistoryStaying("S01.DAT"),
        // A removal under Wine renames an empty file of the program's own over the name first;
        // a run stopped between its two steps leaves it beside the files.
        Row("a temporary file a stopped removal left is taken away; another .tmp stays")
            .OnlyUnderWine()
            .Preparing(Writing({{"orv1A2B.tmp", ""}, {"other.tmp", "the player's"}}))
            .Leaving(With(kCorrected, {{"other.tmp", "the player's"}})),
        Row("UAC off by policy: a twin with the game's files is none of theirs, the run is normal")
            .OnlyUnderWine()
            .Preparing(TwinUnderPolicy("EnableLUA"))
            .Leaving(kCorrected, gameFiles),
        Row("virtualization off by policy: the run is normal")
            .OnlyUnderWine()
            .Preparing(TwinUnderPolicy("EnableVirtualization"))
            .Leaving(kCorrected, gameFiles),
        Row("a VirtualStore twin without the game's files: the run is normal")
            .OnlyUnderWine()
            .Preparing(Twin({{"config.dat", "settings"}}))
            .Leaving(kCorrected, {{"config.dat", "settings"}}),
        // Under Wine the program never sees the game's VirtualStore the way a virtualized game
        // does (its token: not virtualized, elevation type full): where the twin holds the
        // game's files, nothing is changed in either folder.
        Row("a VirtualStore twin with the game's files: nothing changes, the player is told where")
            .OnlyUnderWine()
            .Preparing(Twin(gameFiles))
            .Stopping(ToldTwin)
            .Leaving(kInstalled, gameFiles),
    };
    for (const FilesCase& row : cases) {
        if (row.wineOnly && !UnderWine()) continue;
        SCOPED_TRACE(row.name);
        testfiles::ScopedTempDir parent;
        const fs::path dir = parent.path() / fs::u8path(row.folder);
        fs::create_directories(dir);
        GameFolder installation(kInstalled, dir);
        const std::shared_ptr<void> alive = row.prepare(dir);
        RunOptions options;
        options.environment = {"LANG=" + row.lang, "LC_ALL=" + row.lang};
        options.script = Answering(row.asks ? "y" : "");
        const Finished run = RunProgram(options);
        // A run that never ends waits out its time limit: the rows after it would too.
        ASSERT_TRUE(run.finished) << Describe(run);
        EXPECT_EQ(run.output, Ended(row.said(dir))) << Describe(run);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(testfiles::DirectoryContents(dir), row.after);
        if (!row.twinAfter.empty()) {
            EXPECT_EQ(testfiles::DirectoryContents(VirtualStoreTwin(dir)), row.twinAfter);
        }
    }
}

struct RestoreCase {
    const char* name;
    bool wineOnly;
    Files before;
    Prepare prepare;  // before each run
    int runs;         // how many times the restore program runs, answered y each time
    SaidIn said;      // by the last run
    Files after;
};

std::string RestoreSaid(const std::string& slotLines) {
    return Said(texts::kRestoreNotice) + Said(texts::kPrompt) + Said(texts::kYes) +
           Said(texts::kRestoringSaves) + slotLines + Said(texts::kDone);
}

TEST(Program, RestoresTheBackups) {
    ORVANE_REQUIRE_RESTORE_PROGRAM();
    // A save without a backup, and a backup without a save.
    const Files onlyOne = {{"scr005.sav", kSave}, {"scr006.old", kSave2}};
    const Files heldAfter = With(kRestored, {{"scr000.sav", kSaveCorrected}, {"scr000.old", kSave}});
    const auto bothSwapped = [](const fs::path&) {
        return RestoreSaid(SaidRestoring(0) + SaidRestoring(3));
    };
    const RestoreCase cases[] = {
        {"each save and its backup change places; a slot with only one is left alone", false,
         With(kCorrected, onlyOne), Nothing(), 1, bothSwapped, With(kRestored, onlyOne)},
        {"a history file the game wrote since the correction becomes the backup", false,
         With(kCorrected, {{"a0.dat", "written since"}}), Nothing(), 1, bothSwapped,
         With(kRestored, {{"a0.dat.old", "written since"}})},
        {"run twice, the files are back byte for byte", false, kCorrected, Nothing(), 2,
         bothSwapped, kCorrected},
        // Wine shows a file without write permission as read-only, which Windows renames no
        // file over; natively it would be replaced.
        {"a read-only backup is named and stays; the others go on", true, kCorrected,
         ReadOnly("scr000.old"), 1,
         [](const fs::path& dir) {
             return RestoreSaid(ProblemSaid(texts::kCannotReplace, dir, "scr000.old") +
                                SaidRestoring(3));
         },
         heldAfter},
        {"a save another program holds open is named and stays; the others go on", true,
         kCorrected, Hold("scr000.sav", HeldOpen::Mode::SharingNothing), 1,
         [](const fs::path& dir) {
             return RestoreSaid(ProblemSaid(texts::kCannotRead, dir, "scr000.sav") +
                                SaidRestoring(3));
         },
         heldAfter},
    };
    for (const RestoreCase& row : cases) {
        if (row.wineOnly && !UnderWine()) continue;
        SCOPED_TRACE(row.name);
        GameFolder installation(row.before);
        const fs::path& dir = installation.dir();
        Finished run;
        for (int time = 0; time < row.runs; ++time) {
            const std::shared_ptr<void> alive = row.prepare(dir);
            RunOptions options;
            options.program = RestoreProgramPath();
            options.script = Answering("y");
            run = RunProgram(options);
            ASSERT_TRUE(run.finished) << Describe(run);
        }
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.output, Ended(row.said(dir), texts::kRestoreBanner)) << Describe(run);
        EXPECT_EQ(testfiles::DirectoryContents(dir), row.after);
    }
}

// Runs the program named to its end, answering y, then any key; gives what it said.
std::string RunAnswered(const std::string& program) {
    RunOptions options;
    options.program = program;
    options.script = Answering("y");
    const Finished finished = RunProgram(options);
    EXPECT_TRUE(finished.finished && finished.exitStatus == 0) << Describe(finished);
    return finished.output;
}

// A file as the system knows it: which file (its inode) and when it was last written.
std::pair<ino_t, long long> Identity(const fs::path& file) {
    struct stat status {};
    EXPECT_EQ(stat(file.c_str(), &status), 0) << file;
    return {status.st_ino, status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec};
}

struct RerunCase {
    const char* name;
    bool wineOnly;
    Files before;
    Prepare during;     // before the runs, and kept alive through them
    Prepare between;    // what the game does between the two corrections
    Files untouched;    // files the second run must leave the same files, with their times
    Files afterSecond;  // after the second correction
    Files afterRestore;
};

// Running the tool again changes only what it must: a save it corrected before stays the same
// file with its backup, so that the restore program still gives back the saves from before the
// first correction; a save the game wrote since is corrected, and becomes the backup. The
// second run says what the first said.
TEST(Program, RunAgainLosesNothing) {
    ORVANE_REQUIRE_PROGRAM();
    ORVANE_REQUIRE_RESTORE_PROGRAM();
    const Files alreadyRight = With(kInstalled, {{"scr005.sav", kSaveCorrected}});
    const Files damaged = With(kInstalled, {{"scr007.sav", "damaged"}});
    const RerunCase cases[] = {
        {"correct, correct, restore: the saves and the history as before the first correction",
         false, kInstalled, Nothing(), Nothing(), kCorrected, kCorrected, kRestored},
        {"the game wrote slot 0 anew and slot 3 in its corrected form; slot 5 was already right",
         false, alreadyRight, Nothing(),
         Writing({{"scr000.sav", kSave2}, {"scr003.sav", kSave2Corrected}}),
         {{"scr003.sav", kSave2Corrected}, {"scr003.old", kSave2}, {"scr005.sav", kSaveCorrected}},
         With(kCorrected, {{"scr000.sav", kSave2Corrected}, {"scr000.old", kSave2},
                           {"scr005.sav", kSaveCorrected}}),
         With(kRestored, {{"scr000.sav", kSave2}, {"scr000.old", kSave2Corrected},
                          {"scr003.old", kSave2Corrected}, {"scr005.sav", kSaveCorrected}})},
        {"a damaged save is told in the second run as in the first", false, damaged, Nothing(),
         Nothing(), With(kCorrected, {{"scr007.sav", "damaged"}}),
         With(kCorrected, {{"scr007.sav", "damaged"}}),
         With(kRestored, {{"scr007.sav", "damaged"}})},
        {"a save held open is told in the second run as in the first", true, kInstalled,
         Hold("scr003.sav", HeldOpen::Mode::SharingNothing), Nothing(), {},
         With(kCorrected, {{"scr003.sav", kSave2}}, {"scr003.old"}),
         With(kRestored, {{"scr003.sav", kSave2}}, {"scr003.old"})},
    };
    for (const RerunCase& row : cases) {
        if (row.wineOnly && !UnderWine()) continue;
        SCOPED_TRACE(row.name);
        GameFolder installation(row.before);
        const fs::path& dir = installation.dir();
        const std::shared_ptr<void> during = row.during(dir);
        const std::string first = RunAnswered(ProgramPath());
        row.between(dir);
        std::map<std::string, std::pair<ino_t, long long>> identities;
        for (const auto& [name, bytes] : row.untouched) identities[name] = Identity(dir / name);
        EXPECT_EQ(RunAnswered(ProgramPath()), first);
        EXPECT_EQ(testfiles::DirectoryContents(dir), row.afterSecond);
        for (const auto& [name, identity] : identities) {
            EXPECT_EQ(Identity(dir / name), identity) << name << " was written again";
        }
        RunAnswered(RestoreProgramPath());
        EXPECT_EQ(testfiles::DirectoryContents(dir), row.afterRestore);
    }
}

// Natively the game under Wine sees a save named in capitals (SCR003.SAV) as its slot 3's, as
// Windows does: it is corrected, backed up and restored under the name it has. Two names of
// one slot that differ only in case are two saves the game picks between at Wine's whim: that
// slot is told and left as it is, by both programs.
TEST(Program, FindsASlotsFilesInAnyCase) {
    ORVANE_REQUIRE_PROGRAM();
    ORVANE_REQUIRE_RESTORE_PROGRAM();
    {
        SCOPED_TRACE("a save in capitals");
        GameFolder installation({{"scr000.sav", kSave}, {"SCR003.SAV", kSave2}});
        const fs::path& dir = installation.dir();
        EXPECT_EQ(RunAnswered(ProgramPath()), Ended(CorrectionSaid(SaidSlot(0) + SaidSlot(3))));
        const Files corrected = {{"scr000.sav", kSaveCorrected}, {"scr000.old", kSave},
                                 {"SCR003.SAV", kSave2Corrected}, {"scr003.old", kSave2}};
        EXPECT_EQ(testfiles::DirectoryContents(dir), corrected);
        EXPECT_EQ(RunAnswered(RestoreProgramPath()),
                  Ended(RestoreSaid(SaidRestoring(0) + SaidRestoring(3)), texts::kRestoreBanner));
        EXPECT_EQ(testfiles::DirectoryContents(dir),
                  (Files{{"scr000.sav", kSave}, {"scr000.old", kSaveCorrected},
                         {"SCR003.SAV", kSave2}, {"scr003.old", kSave2Corrected}}));
    }
    {
        SCOPED_TRACE("two names of one save");
        const Files clashing = {{"scr000.sav", kSave}, {"scr003.sav", kSave2},
                                {"SCR003.SAV", kSave}, {"scr003.old", kSave}};
        GameFolder installation(clashing);
        const fs::path& dir = installation.dir();
        const std::string told = ProblemSaid(texts::kCannotReplace, dir, "SCR003.SAV");
        EXPECT_EQ(RunAnswered(ProgramPath()), Ended(CorrectionSaid(SaidSlot(0) + told)));
        const Files corrected =
            With(clashing, {{"scr000.sav", kSaveCorrected}, {"scr000.old", kSave}});
        EXPECT_EQ(testfiles::DirectoryContents(dir), corrected);
        EXPECT_EQ(RunAnswered(RestoreProgramPath()),
                  Ended(RestoreSaid(SaidRestoring(0) + told), texts::kRestoreBanner));
        EXPECT_EQ(testfiles::DirectoryContents(dir),
                  With(clashing, {{"scr000.sav", kSave}, {"scr000.old", kSaveCorrected}}));
    }
}

// What the player gets from the two programs together: a correction followed by a restore
// gives every save back byte for byte, and a second restore gives the corrected saves back.
TEST(Program, RestoreAfterCorrectionGivesTheSavesBack) {
    ORVANE_REQUIRE_PROGRAM();
    ORVANE_REQUIRE_RESTORE_PROGRAM();
    GameFolder installation(kInstalled);
    RunAnswered(ProgramPath());
    EXPECT_EQ(testfiles::DirectoryContents(installation.dir()), kCorrected);
    RunAnswered(RestoreProgramPath());
    EXPECT_EQ(testfiles::DirectoryContents(installation.dir()), kRestored);
    RunAnswered(RestoreProgramPath());
    EXPECT_EQ(testfiles::DirectoryContents(installation.dir()), kCorrected);
}

// An old installer may record the game's folder by its 8.3 short name (C:\PROGRA~2\...): the
// VirtualStore names its twin by the long one. Windows only: natively there is no VirtualStore.
TEST(Program, FindsTheVirtualStoreTwinOfAFolderRecordedByItsShortName) {
    ORVANE_REQUIRE_PROGRAM();
    if (!UnderWine()) return;
    testfiles::ScopedTempDir parent;
    const fs::path dir = parent.path() / "Orvane Selvanna";
    fs::create_directories(dir);
    GameFolder installation(kInstalled, dir);
    const std::string shortPath = ShortPathOf(dir);
    ASSERT_NE(shortPath.find('~'), std::string::npos) << "no short name: " << shortPath;
    installation.RegisterValue(shortPath);
    Twin({{"scr000.sav", kSave2}})(dir);
    RunOptions options;
    options.script = Answering("");
    const Finished run = RunProgram(options);
    ASSERT_TRUE(run.finished) << Describe(run);
    EXPECT_EQ(run.output, Ended(ToldTwin(dir))) << Describe(run);
    EXPECT_EQ(testfiles::DirectoryContents(dir), kInstalled);
}

// An installer may record the folder with an environment variable in it: the value is expanded
// from the program's environment.
TEST(Program, FindsAGameRecordedWithAnExpandableValue) {
    ORVANE_REQUIRE_PROGRAM();
    testfiles::ScopedTempDir parent;
    const fs::path dir = parent.path() / "Orvane";
    fs::create_directories(dir);
    GameFolder installation(kInstalled, dir);
    installation.RegisterValue("%ORVANE_GAMES%\\Orvane", true);
    RunOptions options;
    options.environment = {"ORVANE_GAMES=" + layout::WindowsPath(fs::canonical(parent.path()))};
    options.script = Answering("y");
    const Finished run = RunProgram(options);
    ASSERT_TRUE(run.finished) << Describe(run);
    EXPECT_EQ(run.output, Ended(Confirmed({0, 3}).said)) << Describe(run);
    EXPECT_EQ(testfiles::DirectoryContents(dir), kCorrected);
}

// A registered value that is no full path would name a folder relative to wherever the tool was
// started. Started in a folder that holds saves, history files and a folder "Orvane" with the
// same: not installed, and nothing anywhere touched.
TEST(Program, TakesNoFolderFromAValueThatIsNoFullPath) {
    ORVANE_REQUIRE_PROGRAM();
    testfiles::ScopedTempDir started;
    const fs::path game = started.path() / "Orvane";
    fs::create_directories(game);
    testfiles::WriteFiles(started.path(), kInstalled);
    testfiles::WriteFiles(game, kInstalled);
    // The folder's path without its drive, "\tmp\...": rooted on whatever drive is current.
    const std::string rooted = layout::WindowsPath(fs::canonical(game)).substr(2);
    // Started there, and back where it was when the test ends, however it ends.
    const std::shared_ptr<void> startedThere(nullptr, [before = fs::current_path()](void*) {
        std::error_code ignored;
        fs::current_path(before, ignored);
    });
    fs::current_path(started.path());
    for (const std::string& value : {std::string("."), std::string("Orvane"),
                                     std::string(".\\Orvane"), std::string("Z:Orvane"), rooted,
                                     std::string("\\\\?\\Z:") + rooted}) {
        SCOPED_TRACE(value);
        Installation installation(game);
        installation.RegisterValue(value);
        RunOptions options;
        options.script = Answering("");
        const Finished run = RunProgram(options);
        ASSERT_TRUE(run.finished) << Describe(run);
        EXPECT_EQ(run.output, Ended(ToldNotInstalled().said)) << Describe(run);
        Files startedAfter = kInstalled;
        startedAfter["Orvane"] = "<dir>";
        EXPECT_EQ(testfiles::DirectoryContents(started.path()), startedAfter);
        EXPECT_EQ(testfiles::DirectoryContents(game), kInstalled);
    }
}

// On a terminal the texts must be readable: UTF-8 where the locale is UTF-8 (natively, and
// under Wine, whose console shows the program's Unicode in the terminal's character set).
TEST(Program, ShowsJapaneseOnAUtf8Terminal) {
    ORVANE_REQUIRE_PROGRAM();
    GameFolder installation({{"scr000.sav", kSave}});
    RunOptions options;
    options.outputToTerminal = true;
    options.environment = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    // Wine's console draws the prompt's last space as a cursor movement.
    const std::string prompt = "処理を開始してよろしいですか？　(y/n)";
    options.script = {{prompt, {"n"}}, {"何かキーを押してください.", {"k"}}};
    const Finished run = RunProgram(options);
    EXPECT_TRUE(run.finished) << Describe(run);
    EXPECT_EQ(run.exitStatus, 0);
    for (const char* text : {"Orvane -Selvanna- セーブデータ補正プログラム Ver.1.00",
                             "既読情報はすべて初期化され、それぞれのセーブデータは章の先頭まで巻き戻されます。",
                             "処理を開始してよろしいですか？　(y/n)", "No", "何かキーを押してください."}) {
        EXPECT_NE(run.screen.find(text), std::string::npos) << "not on the screen: " << text;
    }
    EXPECT_EQ(run.screen.find(Said(texts::kBanner).substr(20, 6)), std::string::npos)
        << "Shift-JIS bytes reached the UTF-8 terminal";
}

}  // namespace
