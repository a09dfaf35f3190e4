#pragma once
// Runs a program as a player does: a pseudo-terminal for its console, keys typed into it when
// the program asks for them, its standard output and standard error kept apart. One poll() loop
// watches the terminal, both outputs and the program's end, with a deadline. Used by the tests
// and the benchmarks.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace terminal {

// Keys typed at one moment: once the output (or the screen) holds `after`, each press as soon
// as the program reads keys; with `after` empty, at once, before the program has said anything.
// With beforePresses, that is done first, once the program reads keys: what else happens while
// the program waits (another program started, this one killed); it is given the program's id.
struct Keys {
    std::string after;
    std::vector<std::string> presses;
    std::function<void(pid_t program)> beforePresses = nullptr;
};

struct Options {
    std::vector<std::string> command;      // the program and its arguments, wrappers first
    std::vector<std::string> environment;  // NAME=VALUE for the program
    std::vector<Keys> script;
    bool withConsole = true;        // false: no terminal at all, standard input /dev/null
    bool outputToTerminal = false;  // standard output on the terminal, not kept apart
    // How long to wait for the program to put the terminal in raw mode before a press (Wine's
    // console does so once only), and a moment more after it, so that a program that would
    // wrongly end at once does so before the key is typed.
    std::chrono::milliseconds keyReadWait{10000};
    std::chrono::milliseconds settle{20};
    // Between presses, so that each arrives as a key of its own.
    std::chrono::milliseconds pause{150};
    // A run that takes longer is killed.
    std::chrono::milliseconds timeLimit{30000};
};

struct Result {
    std::string output;   // standard output (empty when it went to the terminal)
    std::string screen;   // what the program and its console wrote to the terminal
    std::string errors;   // standard error
    int exitStatus = -1;  // -1: killed by a signal
    bool started = false;          // false: it could not be started (see errors)
    bool finished = false;         // false: not started, or still running at its time limit
    std::string neverSaid;         // a text the script waited for in vain
    bool endedBeforeKeys = false;  // the program ended before keys meant for it were typed
    double seconds = 0;            // from start to end
    rusage usage{};                // the program's, wrappers included
};

Result Run(const Options& options);

// fork(), or with master forkpty() giving the terminal's side there, tried again for a few
// seconds while the system is out of processes or terminals; -1 with errno when it stays so.
pid_t StartChild(int* master = nullptr);

// Replaces this process (a child just forked) with the command, found on PATH; ends it with
// status 127 when it cannot be started. With programFile, that file is run, and argv[0] is only
// the name the process shows.
[[noreturn]] void ExecOrExit(const std::vector<std::string>& argv,
                             const std::string& programFile = "");

}  // namespace terminal
