#pragma once
// Runs the real program as a player does: a pseudo-terminal for its console, keys typed into
// it, standard output kept apart. ORVANE_PROGRAM names the program; with ORVANE_WINE set (the
// Wine loader to use) it is a Windows program, run under Wine.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "terminal_run.h"
#include "test_files.h"

namespace runner {

namespace fs = testfiles::fs;

// An environment variable's value; empty when it is not set.
std::string Variable(const char* name);

// The Wine loader the Windows program runs under (ORVANE_WINE); empty: the native program.
std::string WineLoader();
bool UnderWine();
std::string ProgramPath();
// The restore program beside it (ORVANE_RESTORE_PROGRAM).
std::string RestoreProgramPath();

// True when run by CI, where a test that cannot run is a failure, not a skip.
bool InCi();

// Starts a command with no input and no output; gives its process id. With programFile, that
// file is run, and argv[0] is only the name the process shows.
pid_t StartQuietly(const std::vector<std::string>& argv, const std::string& programFile = "");

// Runs a command with no input and no output; gives its exit status (-1: killed).
int RunQuietly(const std::vector<std::string>& argv);

// A test that cannot run where it is: skipped, but failed in CI.
#define ORVANE_CANNOT_RUN(reason)                                 \
    do {                                                          \
        if (::runner::InCi()) FAIL() << (reason) << " (in CI)";   \
        GTEST_SKIP() << (reason);                                 \
    } while (0)

// Skips (fails in CI) the calling test when the program to run, or the restore program, is
// missing.
#define ORVANE_REQUIRE_PROGRAM()                                                          \
    do {                                                                                  \
        if (::runner::ProgramPath().empty() || !::runner::fs::exists(::runner::ProgramPath())) \
            ORVANE_CANNOT_RUN("no program at ORVANE_PROGRAM=" + ::runner::ProgramPath());  \
    } while (0)
#define ORVANE_REQUIRE_RESTORE_PROGRAM()                                                        \
    do {                                                                                        \
        if (::runner::RestoreProgramPath().empty() ||                                           \
            !::runner::fs::exists(::runner::RestoreProgramPath()))                              \
            ORVANE_CANNOT_RUN("no program at ORVANE_RESTORE_PROGRAM=" +                         \
                              ::runner::RestoreProgramPath());                                  \
    } while (0)

// Under Wine every test shares the run's throwaway prefix, with its server kept running.
class WineEnvironment : public testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
    // The prefix's own folder for the current user's local application data, natively.
    static fs::path LocalAppData();
    // Sets a UAC policy of HKLM\...\Policies\System (EnableLUA, EnableVirtualization).
    static void SetUacPolicy(const std::string& name, int value);
    // Makes sure the prefix's server runs, with its service processes started, and stays: a
    // program then starts in a tenth of the time, and strace following a program has no
    // service process of the server's to wait for. A server a fault ended is started again.
    // Called before every program the runner starts and every change to the registry.
    static void KeepServerWarm();
    // The kept server's process id (-1 before the first KeepServerWarm, natively).
    static pid_t ServerId();
};

// A helper program of the tests that makes the marker file given as its last argument once it
// is ready, and ends when the marker is gone: a program that holds a file open, a game that
// runs. Under Wine it is a Windows program, and every path it is given is in Windows form. It
// is ended (killed if it must be) when the object goes.
class MarkedHelper {
public:
    // command: the program and the arguments before the marker. programFile: see StartQuietly.
    explicit MarkedHelper(const std::vector<std::string>& command,
                          const std::string& programFile = "");
    ~MarkedHelper();
    MarkedHelper(const MarkedHelper&) = delete;
    MarkedHelper& operator=(const MarkedHelper&) = delete;
    bool ready() const { return ready_; }

private:
    testfiles::ScopedTempDir marker_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// A path as a helper program is given it: in Windows form under Wine.
std::string HelperPath(const fs::path& path);

// The game's installation as the registry names it.
class Installation {
public:
    // The game folder is a new temporary directory, or gameDir where the test needs a
    // particular file system or name.
    explicit Installation(const fs::path& gameDir = fs::path());
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    const fs::path& dir() const { return gameDir_.empty() ? dir_.path() : gameDir_; }

    // Records the installation directory in the registry, or no key at all. With `within`,
    // the registry names that folder inside the game folder instead, which may not exist: a
    // game that was moved or uninstalled.
    void Register(bool installed, const std::string& within = "");

    // Records value as the installation directory: a plain string (REG_SZ) or an expandable
    // one (REG_EXPAND_SZ).
    void RegisterValue(const std::string& value, bool expandable = false);

    fs::path gameDir_;
    testfiles::ScopedTempDir prefix_;
    testfiles::ScopedTempDir dir_;
};

// A game installed for one test row: a folder holding `files` (in gameDir, or a new temporary
// folder), registered as the installation directory. When it goes, its folder goes (unless
// the test failed: then it is kept for inspection), and so does every VirtualStore twin the
// row made in Wine's prefix, however the row ended: no row finds another's.
class GameFolder : public Installation {
public:
    explicit GameFolder(const testfiles::Files& files, const fs::path& gameDir = fs::path());
    ~GameFolder();
};

// The folder where Windows keeps a virtualized game's own files for dir, in Wine's prefix.
fs::path VirtualStoreTwin(const fs::path& dir);

// A text as the program writes it to a file: CRLF line ends from the Windows program.
std::string Said(const std::string& text);
std::string SaidSlot(int slot);

// A file's path as the program writes it to a file: the Windows program names it through
// drive Z: in CP932, the native one in CP932 as well.
std::string PathSaid(const fs::path& dir, const std::string& name);

using Finished = terminal::Result;
using Keys = terminal::Keys;

// The run so far, for a failure message.
std::string Describe(const Finished& run);

struct RunOptions {
    std::string program;  // empty: ProgramPath()
    std::vector<Keys> script;
    bool withConsole = true;
    std::vector<std::string> args;         // after the program's name
    std::vector<std::string> wrapper;      // before it: a tracer, or a shell that sets limits
    std::vector<std::string> environment;  // NAME=VALUE for the program
    bool outputToTerminal = false;         // standard output on the console, not kept apart
    // Between presses, so that each arrives as a key of its own (Wine's console needs time).
    std::chrono::milliseconds pause{150};
    // A run that takes longer fails, with the screen so far.
    std::chrono::seconds timeLimit{30};
};

// Runs the program once.
Finished RunProgram(const RunOptions& options);

// The keys of the usual dialogue: `atPrompt` at the prompt, then a key at the closing request.
// With atPrompt empty, only the closing key: for a run that asks nothing.
std::vector<Keys> Answering(const std::string& atPrompt);

}  // namespace runner
