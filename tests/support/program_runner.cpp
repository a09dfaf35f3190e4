#include "program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>
#include <utility>

#include "formatted.h"
#include "texts/texts.h"
#include "installation_layout.h"
#include "platform/text/cp932.h"

namespace runner {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string WineLoader() { return Variable("ORVANE_WINE"); }
bool UnderWine() { return !WineLoader().empty(); }
std::string ProgramPath() { return Variable("ORVANE_PROGRAM"); }
std::string RestoreProgramPath() { return Variable("ORVANE_RESTORE_PROGRAM"); }
bool InCi() { return Variable("CI") == "true"; }

pid_t StartQuietly(const std::vector<std::string>& argv, const std::string& programFile) {
    const pid_t pid = terminal::StartChild();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        terminal::ExecOrExit(argv, programFile);
    }
    return pid;
}

std::string HelperPath(const fs::path& path) {
    return UnderWine() ? layout::WindowsPath(path) : path.string();
}

MarkedHelper::MarkedHelper(const std::vector<std::string>& command,
                           const std::string& programFile) {
    const fs::path marker = marker_.path() / "ready";
    std::vector<std::string> argv;
    WineEnvironment::KeepServerWarm();
    if (UnderWine()) argv.push_back(WineLoader());
    argv.insert(argv.end(), command.begin(), command.end());
    argv.push_back(HelperPath(marker));
    pid_ = StartQuietly(argv, programFile);
    // Wine takes a moment to start a program; a minute on a loaded machine at most.
    for (int waited = 0; waited < 1200 && !fs::exists(marker); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ready_ = pid_ > 0 && fs::exists(marker);
}

MarkedHelper::~MarkedHelper() {
    std::error_code ignored;
    fs::remove(marker_.path() / "ready", ignored);
    if (pid_ <= 0) return;  // kill(-1) would strike every process
    int status = 0;
    for (int waited = 0; waited < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
}

int RunQuietly(const std::vector<std::string>& argv) {
    const pid_t pid = StartQuietly(argv);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

pid_t keptServer = -1;

// What the tests wrote to the registry: the UAC policies, and the game's key (a value and
// whether it is expandable; an empty value: no key).
std::map<std::string, int> uacPolicies;
std::optional<std::pair<std::string, bool>> gameKey;

void WriteUacPolicy(const std::string& name, int value) {
    RunQuietly({WineLoader(), "reg", "add",
                "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", "/v",
                name, "/t", "REG_DWORD", "/d", std::to_string(value), "/f"});
}

void WriteGameKey(const std::string& value, bool expandable) {
    RunQuietly({WineLoader(), "reg", "delete", "HKCU\\Software\\Quilmo\\Orvane", "/f"});
    if (value.empty()) return;
    // Wine's reg.exe has been seen to fail once in a while just after the program of the
    // previous row ended (once in a CI run, never in 60 runs in a row): tried again.
    int status = -1;
    for (int attempt = 0; attempt < 3 && status != 0; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(500));
        status = RunQuietly({WineLoader(), "reg", "add", "HKCU\\Software\\Quilmo\\Orvane", "/v",
                             "InstallDir", "/t", expandable ? "REG_EXPAND_SZ" : "REG_SZ", "/d",
                             value, "/f"});
    }
    ASSERT_EQ(status, 0) << "Wine's reg.exe could not record the installation";
}

// The prefix's server's socket: /tmp/wine-XXXXXX/server-<device>-<inode of the prefix>/socket.
std::vector<fs::path> ServerSockets() {
    struct stat prefix;
    std::vector<fs::path> sockets;
    if (stat(Variable("WINEPREFIX").c_str(), &prefix) != 0) return sockets;
    char name[64];
    std::snprintf(name, sizeof name, "server-%llx-%llx",
                  static_cast<unsigned long long>(prefix.st_dev),
                  static_cast<unsigned long long>(prefix.st_ino));
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ignored)) {
        const fs::path socket = entry.path() / name / "socket";
        if (entry.path().filename().string().rfind("wine", 0) == 0 && fs::exists(socket)) {
            sockets.push_back(socket);
        }
    }
    return sockets;
}

// A server killed in the middle of its work leaves Wine's service processes of the prefix
// (services.exe, winedevice.exe, ...) waiting for ever: they go with it.
void KillPrefixProcesses() {
    const std::string prefix = "WINEPREFIX=" + Variable("WINEPREFIX");
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code unreadable;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", unreadable);
        if (unreadable || exe.filename().string().rfind("wine", 0) != 0) continue;
        const std::string environment = testfiles::ReadFile(entry.path() / "environ");
        if (environment.find(prefix + '\0') != std::string::npos ||
            environment.compare(0, prefix.size() + 1, prefix + '\0') == 0) {
            kill(std::stoi(pid), SIGKILL);
        }
    }
}

}  // namespace

void WineEnvironment::KeepServerWarm() {
    if (!UnderWine()) return;
    if (keptServer > 0 && waitpid(keptServer, nullptr, WNOHANG) == 0) return;  // still serving
    keptServer = -1;
    // A server a Wine program started for itself ends a few seconds after its last program:
    // it gives way to one that stays.
    RunQuietly({"wineserver", "-k"});
    KillPrefixProcesses();
    std::error_code ignored;
    for (const fs::path& socket : ServerSockets()) fs::remove(socket, ignored);
    keptServer = StartQuietly({"wineserver", "-f", "-p"});
    // A program finds the server by its socket: it must be there before a program starts.
    for (int waited = 0; waited < 500 && ServerSockets().empty(); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The first program of a server starts the prefix's service processes, which stay with the
    // server: started here, not as children of a program that strace follows to their end.
    RunQuietly({WineLoader(), "cmd", "/c", "exit"});
    // A server ends by saving the registry, unless a fault killed it: what the tests wrote
    // since is written again.
    for (const auto& policy : uacPolicies) WriteUacPolicy(policy.first, policy.second);
    if (gameKey) WriteGameKey(gameKey->first, gameKey->second);
}

pid_t WineEnvironment::ServerId() { return keptServer; }

// The prefix is made afresh for the run by under-wine.sh; a server kept running makes each
// start of the program quick.
void WineEnvironment::SetUp() {
    if (!UnderWine()) return;
    KeepServerWarm();
    // Wine's prefix says UAC is off; Windows as players have it has it on.
    SetUacPolicy("EnableLUA", 1);
}

void WineEnvironment::SetUacPolicy(const std::string& name, int value) {
    KeepServerWarm();
    uacPolicies[name] = value;
    WriteUacPolicy(name, value);
}

void WineEnvironment::TearDown() {
    if (!UnderWine()) return;
    RunQuietly({"wineserver", "-k"});
    if (keptServer > 0) waitpid(keptServer, nullptr, 0);
}

fs::path WineEnvironment::LocalAppData() {
    const passwd* user = getpwuid(getuid());
    return fs::path(Variable("WINEPREFIX")) / "drive_c" / "users" /
           (user != nullptr ? user->pw_name : "root") / "AppData" / "Local";
}

Installation::Installation(const fs::path& gameDir) : gameDir_(gameDir) {
    if (!UnderWine()) setenv("WINEPREFIX", prefix_.path().c_str(), 1);
}

Installation::~Installation() {
    if (!UnderWine()) unsetenv("WINEPREFIX");
}

void Installation::Register(bool installed, const std::string& within) {
    RegisterValue(installed ? layout::WindowsPath(fs::canonical(dir())) + within : std::string());
}

void Installation::RegisterValue(const std::string& value, bool expandable) {
    if (UnderWine()) {
        WineEnvironment::KeepServerWarm();
        gameKey.emplace(value, expandable);
        WriteGameKey(value, expandable);
        return;
    }
    std::vector<layout::HiveKey> keys;
    if (!value.empty()) keys.push_back(layout::GameKey(value, expandable));
    ASSERT_TRUE(layout::WriteWinePrefix(prefix_.path(), keys));
}

GameFolder::GameFolder(const testfiles::Files& files, const fs::path& gameDir)
    : Installation(gameDir) {
    testfiles::WriteFiles(dir(), files);
    Register(true);
}

GameFolder::~GameFolder() {
    if (!UnderWine()) return;
    std::error_code ignored;
    fs::remove_all(WineEnvironment::LocalAppData() / "VirtualStore", ignored);
}

fs::path VirtualStoreTwin(const fs::path& dir) {
    const std::string path = fs::canonical(dir).string();
    return WineEnvironment::LocalAppData() / "VirtualStore" / path.substr(1);
}

std::string Said(const std::string& text) {
    if (!UnderWine()) return text;
    std::string crlf;  // the Windows program's stdout is in text mode
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

std::string SaidSlot(int slot) { return Said(FormatText(texts::kCorrectingSlot, slot)); }

std::string PathSaid(const fs::path& dir, const std::string& name) {
    if (!UnderWine()) return Cp932FromUtf8((dir / name).string());
    return Cp932FromUtf8(layout::WindowsPath(fs::canonical(dir)) + "\\" + name);
}

std::string Describe(const Finished& run) {
    std::string text = !run.started   ? "the program was not started\n"
                       : run.finished ? "ended with " + std::to_string(run.exitStatus) + " after " +
                                            std::to_string(run.seconds) + " s\n"
                                      : "the run did not end within its time limit\n";
    if (!run.neverSaid.empty()) text += "never said: " + run.neverSaid + "\n";
    if (run.endedBeforeKeys) text += "it ended before all its keys were typed\n";
    return text + "screen so far:\n" + run.screen + "\noutput so far:\n" + run.output +
           "\nstandard error:\n" + run.errors;
}

namespace {

Finished RunOnce(const RunOptions& options) {
    WineEnvironment::KeepServerWarm();
    terminal::Options run;
    run.command = options.wrapper;
    if (UnderWine()) run.command.push_back(WineLoader());
    run.command.push_back(options.program.empty() ? ProgramPath() : options.program);
    run.command.insert(run.command.end(), options.args.begin(), options.args.end());
    run.environment = options.environment;
    run.script = options.script;
    run.withConsole = options.withConsole;
    run.outputToTerminal = options.outputToTerminal;
    // Wine's console puts the terminal in raw mode once, when the program first reads a key.
    run.keyReadWait = std::chrono::milliseconds(UnderWine() ? 2000 : 10000);
    run.settle = std::chrono::milliseconds(UnderWine() ? 100 : 20);
    run.pause = options.pause;
    run.timeLimit = options.timeLimit;
    return terminal::Run(run);
}

}  // namespace

Finished RunProgram(const RunOptions& options) {
    Finished run = RunOnce(options);
    // The program always ends with 0, and says its first texts before it touches anything: a
    // Wine process that ended otherwise without a byte of output never reached the program.
    // Seen twice in CI runs on a loaded machine, never alone; it is started once more.
    if (UnderWine() && run.finished && run.exitStatus != 0 && run.output.empty()) {
        std::printf("Wine did not start the program (exit %d), started again; its errors:\n%s\n",
                    run.exitStatus, run.errors.c_str());
        run = RunOnce(options);
    }
    return run;
}

std::vector<Keys> Answering(const std::string& atPrompt) {
    std::vector<Keys> script;
    if (!atPrompt.empty()) script.push_back({Said(texts::kPrompt), {atPrompt}});
    script.push_back({Said(texts::kPressAnyKey), {"k"}});
    return script;
}

}  // namespace runner
