// Keys typed into a real pseudo-terminal, read the way the program reads them.
#include "platform/console/console_keys.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "key_press_printing.h"

namespace {

// A child process whose controlling terminal is a pseudo-terminal; it reads keys with
// ReadKeyPress and sends each back through a pipe.
class KeyReader {
public:
    KeyReader() {
        int codes[2];
        if (pipe(codes) != 0) return;
        int terminal = -1;
        if (openpty(&master_, &terminal, nullptr, nullptr, nullptr) != 0) return;
        // Read before the child exists: once it runs it may already have put the terminal in
        // raw mode.
        tcgetattr(terminal, &initial_);
        pid_ = fork();
        if (pid_ == 0) {
            close(master_);
            if (login_tty(terminal) != 0) _exit(1);
            close(codes[0]);
            for (;;) {
                const KeyPress key = ReadKeyPress();
                if (write(codes[1], &key, sizeof key) != sizeof key ||
                    key.kind == KeyPress::Kind::NoConsole) {
                    _exit(0);
                }
            }
        }
        close(terminal);
        close(codes[1]);
        codes_ = codes[0];
    }
    ~KeyReader() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        if (codes_ >= 0) close(codes_);
    }

    bool started() const { return pid_ > 0 && codes_ >= 0; }

    // The terminal's mode before the child started.
    const termios& Initial() const { return initial_; }

    // The terminal's mode, as the child sets it.
    termios Mode() const {
        termios mode{};
        tcgetattr(master_, &mode);
        return mode;
    }

    // Waits until the child waits for a key in raw mode.
    bool WaitsForAKey() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((Mode().c_lflag & ICANON) != 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Types keys once the child waits in raw mode, as a person at the keyboard would.
    bool Type(const std::string& keys) {
        return WaitsForAKey() &&
               write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    }

    // Sends the child a signal and waits for it to end; its exit status.
    int EndedBy(int signal) {
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    std::vector<KeyPress> Presses(std::size_t count) {
        std::vector<KeyPress> presses;
        while (presses.size() < count) {
            pollfd wait{codes_, POLLIN, 0};
            KeyPress key{};
            if (poll(&wait, 1, 10000) != 1 || read(codes_, &key, sizeof key) != sizeof key) break;
            presses.push_back(key);
        }
        return presses;
    }

private:
    pid_t pid_ = -1;
    int master_ = -1;
    int codes_ = -1;
    termios initial_{};
};

struct KeyCase {
    const char* name;
    std::string typed;  // the terminal's bytes, typed at once
    std::vector<KeyPress> presses;
};

TEST(ReadKeyPress, GivesEachKeyAsWhatItTyped) {
    const KeyCase cases[] = {
        {"a letter", "y", {Typed('y')}},
        {"a capital", "N", {Typed('N')}},
        {"Enter", "\r", {Typed('\r')}},
        {"Ctrl+C arrives as a key", "\x03", {Typed(3)}},
        {"Ctrl+Z arrives as a key", "\x1a", {Typed(26)}},
        {"Ctrl+\\ arrives as a key", "\x1c", {Typed(28)}},
        {"Escape alone", "\x1b", {Typed(27)}},
        {"Up, then y", "\x1b[Ay", {kUntyped, Typed('y')}},
        {"End in its ESC O form", "\x1bOF", {kUntyped}},
        {"Home as the Linux console sends it", "\x1b[1~", {kUntyped}},
        {"Delete", "\x1b[3~", {kUntyped}},
        {"F1, then n", "\x1bOPn", {kUntyped, Typed('n')}},
        {"F12", "\x1b[24~", {kUntyped}},
        {"F2 on the Linux console, then y", "\x1b[[By", {kUntyped, Typed('y')}},
        {"Ctrl+Up", "\x1b[1;5A", {kUntyped}},
        {"Shift+F6, whose Windows code was Y's, is one key", "\x1b[17;2~", {kUntyped}},
        {"Alt+F7, whose Windows code was n's, is one key", "\x1b[18;3~", {kUntyped}},
        {"a key Windows has no code for is one key", "\x1b[99~q", {kUntyped, Typed('q')}},
        {"Alt+y types no y", "\x1by", {kUntyped}},
        {"Alt+2 types no 2", "\x1b" "2", {kUntyped}},
        {"Alt with a kana is one key", "\x1b\xe3\x81\x82y", {kUntyped, Typed('y')}},
        {"a kana is one key", "\xe3\x81\x82", {kUntyped}},
        {"zu, whose CP932 form ends in Y's byte, is one key", "\xe3\x82\xbaY",
         {kUntyped, Typed('Y')}},
        {"a full-width y is one key", "\xef\xbd\x99", {kUntyped}},
        {"a character of four bytes is one key", "\xf0\x9f\x98\x80", {kUntyped}},
        {"a stray byte of a broken character is one key", "\x99n", {kUntyped, Typed('n')}},
    };
    KeyReader reader;
    ASSERT_TRUE(reader.started());
    for (const KeyCase& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(reader.Type(row.typed));
        EXPECT_EQ(reader.Presses(row.presses.size()), row.presses);
    }
}

TEST(ReadKeyPress, WithoutATerminalGivesNoConsoleAtOnce) {
    int codes[2];
    ASSERT_EQ(pipe(codes), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal from here on
        const KeyPress key = ReadKeyPress();
        _exit(write(codes[1], &key, sizeof key) == sizeof key ? 0 : 1);
    }
    close(codes[1]);
    pollfd wait{codes[0], POLLIN, 0};
    KeyPress key{};
    ASSERT_EQ(poll(&wait, 1, 10000), 1);
    ASSERT_EQ(read(codes[0], &key, sizeof key), static_cast<ssize_t>(sizeof key));
    EXPECT_EQ(key, KeyPress::Unread());
    close(codes[0]);
    waitpid(pid, nullptr, 0);
}

// Ended by its terminal closing or by being told to stop while it waits for a key, the program
// leaves the terminal with the echo and line editing it found.
TEST(ReadKeyPress, GivesTheTerminalBackWhenEndedWhileWaiting) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        KeyReader reader;
        ASSERT_TRUE(reader.started());
        const termios before = reader.Initial();
        ASSERT_TRUE(reader.WaitsForAKey());
        const int status = reader.EndedBy(signal);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "ended otherwise";
        const termios after = reader.Mode();
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
    }
}

}  // namespace
