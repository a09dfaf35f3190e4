#include "platform/console/console_keys.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

#include "platform/text/utf8.h"

// A terminal sends what a key typed as bytes: a character as itself (UTF-8 beyond ASCII), and a
// key without a character, or one held with Alt, as an escape sequence. Each is one key press.

namespace {

constexpr int kNoByte = -1;

// How long the rest of an escape sequence or a character may take to follow its first byte.
constexpr int kSequenceWaitMs = 50;

// The terminal's mode from before the wait, for a signal that ends the program during it.
int restoreFd = -1;
termios restoreMode{};

// The signals that end the program while it waits (the terminal closed, or told to stop) give
// the terminal its echo and line editing back first, then end it as they would have.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP};

void RestoreAndEnd(int signal) {
    tcsetattr(restoreFd, TCSANOW, &restoreMode);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

class RawTerminal {
public:
    RawTerminal() {
        fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0 || tcgetattr(fd_, &saved_) != 0) return;
        restoreFd = fd_;
        restoreMode = saved_;
        struct sigaction ending {};
        ending.sa_handler = RestoreAndEnd;
        sigemptyset(&ending.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], &ending, &previous_[i]);
        }
        termios raw = saved_;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
        raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        raw_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
    }
    ~RawTerminal() {
        if (raw_) tcsetattr(fd_, TCSANOW, &saved_);
        if (restoreFd == fd_ && fd_ >= 0) {
            for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
                sigaction(kEndingSignals[i], &previous_[i], nullptr);
            }
            restoreFd = -1;
        }
        if (fd_ >= 0) close(fd_);
    }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    bool ready() const { return raw_; }

    // One byte, waiting as long as it takes (timeoutMs < 0) or at most timeoutMs.
    int ReadByte(int timeoutMs) {
        pollfd wait{fd_, POLLIN, 0};
        for (;;) {
            const int polled = poll(&wait, 1, timeoutMs);
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) return kNoByte;
            unsigned char byte = 0;
            const ssize_t got = read(fd_, &byte, 1);
            if (got < 0 && errno == EINTR) continue;
            return got == 1 ? byte : kNoByte;
        }
    }

private:
    int fd_ = -1;
    bool raw_ = false;
    termios saved_{};
    struct sigaction previous_[std::size(kEndingSignals)] {};
};

// The bytes that follow a UTF-8 character's first byte, which says how many there are.
void SkipCharacterRest(RawTerminal& terminal, int lead) {
    const std::size_t following = Utf8Length(static_cast<unsigned char>(lead)) - 1;
    for (std::size_t i = 0; i < following; ++i) {
        const int byte = terminal.ReadByte(kSequenceWaitMs);
        if (byte < 0 || !IsUtf8Continuation(static_cast<unsigned char>(byte))) return;
    }
}

// The rest of a sequence after ESC [ or ESC O: parameters, then one final byte. The Linux
// console sends F1 to F5 as ESC [ [ and a letter.
void SkipSequence(RawTerminal& terminal, int introducer) {
    int byte = terminal.ReadByte(kSequenceWaitMs);
    if (introducer == '[' && byte == '[') byte = terminal.ReadByte(kSequenceWaitMs);
    while (byte >= 0x20 && byte <= 0x3F) byte = terminal.ReadByte(kSequenceWaitMs);
}

// What follows an Escape byte: nothing soon (the Escape key itself), a sequence (a cursor,
// editing or function key, modifiers included), or a key held with Alt.
KeyPress AfterEscape(RawTerminal& terminal) {
    const int next = terminal.ReadByte(kSequenceWaitMs);
    if (next == kNoByte) return KeyPress::Typed(0x1B);
    if (next == '[' || next == 'O') {
        SkipSequence(terminal, next);
    } else {
        SkipCharacterRest(terminal, next);
    }
    return KeyPress::Untyped();
}

}  // namespace

KeyPress ReadKeyPress() {
    RawTerminal terminal;
    if (!terminal.ready()) return KeyPress::Unread();
    const int byte = terminal.ReadByte(-1);
    if (byte == kNoByte) return KeyPress::Unread();
    if (byte == 0x1B) return AfterEscape(terminal);
    if (byte >= 0x80) {
        SkipCharacterRest(terminal, byte);
        return KeyPress::Untyped();
    }
    return KeyPress::Typed(static_cast<char>(byte));
}

void DiscardTypedAhead() {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    tcflush(fd, TCIFLUSH);
    close(fd);
}
