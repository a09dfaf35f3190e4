#include "terminal_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace terminal {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

[[noreturn]] void Exec(const Options& options, int out, int err) {
    if (!options.withConsole) {
        setsid();  // no console at all
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
    }
    if (!options.outputToTerminal) dup2(out, 1);
    dup2(err, 2);
    for (const std::string& variable : options.environment) {
        putenv(const_cast<char*>(variable.c_str()));
    }
    ExecOrExit(options.command);
}

// Appends what fd has to give now to text; false once it has nothing more to give ever.
bool ReadAvailable(int fd, std::string& text) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        return got < 0 && errno == EAGAIN;
    }
}

class Session {
public:
    explicit Session(const Options& options)
        : options_(options), start_(Clock::now()), deadline_(start_ + options.timeLimit) {}

    Result Run() {
        int out[2] = {-1, -1}, err[2] = {-1, -1};
        // Not a run that ended (wait4(-1) would take any other child for it): said as such.
        const auto notStarted = [&](const char* what) {
            result_.errors = std::string(what) + strerror(errno);
            for (const int fd : {out[0], out[1], err[0], err[1]}) {
                if (fd >= 0) close(fd);
            }
            return result_;
        };
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            return notStarted("no pipe for the program's output: ");
        }
        pid_ = StartChild(options_.withConsole ? &master_ : nullptr);
        if (pid_ == 0) Exec(options_, out[1], err[1]);
        if (pid_ < 0) return notStarted("the program could not be started: ");
        result_.started = true;
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
        for (const int fd : {master_, out_, err_}) {
            if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        exitFd_ = static_cast<int>(pidfd_open(pid_, 0));
        Loop();
        for (const int fd : {master_, out_, err_, exitFd_}) {
            if (fd >= 0) close(fd);
        }
        result_.seconds = std::chrono::duration<double>(Clock::now() - start_).count();
        return result_;
    }

private:
    // Reads whatever arrives until the program ends or its time is up, typing the script's keys
    // on the way.
    void Loop() {
        for (;;) {
            Clock::time_point wake = std::min(Type(), deadline_);
            // Without a pidfd (an old kernel) the program's end is looked for every 10 ms.
            if (exitFd_ < 0) wake = std::min(wake, Clock::now() + milliseconds(10));
            // Rounded up: a wait of no milliseconds would spin and starve the program.
            const auto left = std::chrono::ceil<milliseconds>(wake - Clock::now());
            pollfd fds[] = {{master_, POLLIN, 0}, {out_, POLLIN, 0}, {err_, POLLIN, 0},
                            {exitFd_, POLLIN, 0}};
            if (poll(fds, 4, static_cast<int>(std::max<long long>(left.count(), 0))) < 0 &&
                errno != EINTR) {
                break;
            }
            if (fds[0].revents != 0 && !ReadAvailable(master_, result_.screen)) {
                master_ = Closed(master_);
            }
            if (fds[1].revents != 0 && !ReadAvailable(out_, result_.output)) out_ = Closed(out_);
            if (fds[2].revents != 0 && !ReadAvailable(err_, result_.errors)) err_ = Closed(err_);
            if ((fds[3].revents != 0 || exitFd_ < 0) && Reaped()) break;
            if (Clock::now() >= deadline_) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                break;
            }
        }
        // Whatever the program wrote before it ended is in the pipes already; a process it left
        // behind (Wine's) may hold them open, so they are read, not waited on.
        if (out_ >= 0) ReadAvailable(out_, result_.output);
        if (err_ >= 0) ReadAvailable(err_, result_.errors);
        if (master_ >= 0) ReadAvailable(master_, result_.screen);
        if (step_ < options_.script.size()) {
            const Keys& keys = options_.script[step_];
            if (press_ == 0 && !Said(keys.after)) {
                result_.neverSaid = keys.after;
            } else {
                result_.endedBeforeKeys = true;
            }
        }
    }

    static int Closed(int fd) {
        close(fd);
        return -1;
    }

    bool Reaped() {
        int status = 0;
        if (wait4(pid_, &status, WNOHANG, &result_.usage) != pid_) return false;
        result_.finished = true;
        result_.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }

    bool Said(const std::string& text) const {
        return result_.output.find(text) != std::string::npos ||
               result_.screen.find(text) != std::string::npos;
    }

    bool ReadingKeys() const {
        termios mode{};
        return master_ >= 0 && tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ICANON) == 0;
    }

    // Types every press that is due, and tells when to look again: at once when output may
    // bring the next text (poll wakes for it), after a pause, or shortly while a press waits
    // for the program to read keys.
    Clock::time_point Type() {
        const Clock::time_point never = Clock::time_point::max();
        while (step_ < options_.script.size()) {
            const Keys& keys = options_.script[step_];
            if (press_ == keys.presses.size()) {
                ++step_;
                press_ = 0;
                continue;
            }
            const auto now = Clock::now();
            if (now < notBefore_) return notBefore_;
            if (press_ == 0 && !Said(keys.after)) return never;
            if (!keys.after.empty()) {
                const Clock::time_point settled = KeyReadSettled(now);
                if (settled > now) return settled;
            }
            if (press_ == 0 && keys.beforePresses && stepsBegun_ <= step_) {
                stepsBegun_ = step_ + 1;
                keys.beforePresses(pid_);
            }
            const std::string& press = keys.presses[press_];
            if (master_ < 0 || write(master_, press.data(), press.size()) < 0) return never;
            ++press_;
            notBefore_ = Clock::now() + options_.pause;
        }
        return never;
    }

    // When a press may be typed: once the program has read keys for a settling moment, or has
    // been waited for long enough without taking the terminal raw (Wine's console does so only
    // the first time). Until the terminal is raw, its mode is looked at every millisecond.
    Clock::time_point KeyReadSettled(Clock::time_point now) {
        if (waitFrom_ == Clock::time_point()) waitFrom_ = now;
        if (keyReadSince_ == Clock::time_point() &&
            (ReadingKeys() || now - waitFrom_ >= options_.keyReadWait)) {
            keyReadSince_ = now;
        }
        if (keyReadSince_ == Clock::time_point()) return now + milliseconds(1);
        if (now - keyReadSince_ < options_.settle) return keyReadSince_ + options_.settle;
        waitFrom_ = keyReadSince_ = Clock::time_point();
        return now;
    }

    const Options& options_;
    const Clock::time_point start_;
    const Clock::time_point deadline_;
    Result result_;
    pid_t pid_ = -1;
    int master_ = -1, out_ = -1, err_ = -1, exitFd_ = -1;
    std::size_t step_ = 0, press_ = 0;
    std::size_t stepsBegun_ = 0;  // steps whose beforePresses has been done
    Clock::time_point notBefore_{};
    Clock::time_point waitFrom_{};
    Clock::time_point keyReadSince_{};
};

}  // namespace

Result Run(const Options& options) { return Session(options).Run(); }

pid_t StartChild(int* master) {
    // A machine running suites side by side may be out of processes or terminals for a moment
    // (a container's process limit): waited out for a few seconds, as a player's shell would not.
    for (int attempt = 0;; ++attempt) {
        const pid_t pid = master != nullptr ? forkpty(master, nullptr, nullptr, nullptr) : fork();
        if (pid >= 0 || (errno != EAGAIN && errno != ENOMEM) || attempt == 50) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void ExecOrExit(const std::vector<std::string>& argv, const std::string& programFile) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    if (programFile.empty()) {
        execvp(args[0], args.data());
    } else {
        execv(programFile.c_str(), args.data());
    }
    _exit(127);
}

}  // namespace terminal
