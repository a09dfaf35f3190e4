#include "platform/console/console_keys.h"

#include <algorithm>

#include "platform/console/console_key_events_win32.h"

namespace {

KeyEvents keyEvents;

// The console's own input, whatever standard input is: a redirected input gives no answers.
HANDLE ConsoleInput() {
    static const HANDLE input =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    return input;
}

// While a key is awaited Ctrl+C is a key like any other, not a signal that ends the program;
// the console's mode is as it was again afterwards.
class KeyMode {
public:
    explicit KeyMode(HANDLE input) : input_(input) {
        ok_ = GetConsoleMode(input_, &saved_) && SetConsoleMode(input_, KeyWaitMode(saved_));
    }
    ~KeyMode() {
        if (ok_) SetConsoleMode(input_, saved_);
    }
    KeyMode(const KeyMode&) = delete;
    KeyMode& operator=(const KeyMode&) = delete;
    bool ok() const { return ok_; }

private:
    HANDLE input_;
    DWORD saved_ = 0;
    bool ok_ = false;
};

bool IsModifierAlone(WORD virtualKey) {
    switch (virtualKey) {
        case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT:
        case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL:
        case VK_MENU: case VK_LMENU: case VK_RMENU:
        case VK_LWIN: case VK_RWIN:
        case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
            return true;
        default: return false;
    }
}

}  // namespace

DWORD KeyWaitMode(DWORD consoleMode) {
    return consoleMode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                             ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
}

BOOL WINAPI IgnoreInterrupt(DWORD controlType) {
    return controlType == CTRL_C_EVENT || controlType == CTRL_BREAK_EVENT;
}

void KeyEvents::Note(const KEY_EVENT_RECORD& key) {
    if (key.bKeyDown) {
        down_.insert(key.wVirtualKeyCode);
    } else {
        down_.erase(key.wVirtualKeyCode);
        heldOver_.erase(key.wVirtualKeyCode);
    }
}

void KeyEvents::Discard(const INPUT_RECORD& record) {
    if (record.EventType == KEY_EVENT) Note(record.Event.KeyEvent);
}

void KeyEvents::QuestionAsked() { heldOver_ = down_; }

std::optional<KeyPress> KeyEvents::Take(const INPUT_RECORD& record) {
    if (record.EventType != KEY_EVENT) return std::nullopt;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    Note(key);
    if (!key.bKeyDown || IsModifierAlone(key.wVirtualKeyCode)) return std::nullopt;
    // Windows repeats a held key as presses without releases.
    if (heldOver_.count(key.wVirtualKeyCode) != 0) return std::nullopt;
    const wchar_t character = key.uChar.UnicodeChar;
    const DWORD state = key.dwControlKeyState;
    // AltGr is Ctrl and Alt together and types a character of its own; Alt alone types none.
    const bool altGr = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0 &&
                       (state & RIGHT_ALT_PRESSED) != 0;
    const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0 && !altGr;
    if (character != 0 && character < 0x80 && !alt) {
        return KeyPress::Typed(static_cast<char>(character));
    }
    // Wine's console gives Escape without its character; Windows gives 27.
    if (character == 0 && key.wVirtualKeyCode == VK_ESCAPE && !alt) return KeyPress::Typed(0x1B);
    return KeyPress::Untyped();
}

KeyPress ReadKeyPress() {
    const HANDLE input = ConsoleInput();
    if (input == INVALID_HANDLE_VALUE) return KeyPress::Unread();
    // From the first question on, Ctrl+C and Ctrl+Break never end the program: between two
    // reads, and while the saves are corrected, the console turns them into signals, which are
    // ignored.
    static const bool ignoringInterrupts = SetConsoleCtrlHandler(IgnoreInterrupt, TRUE) != 0;
    static_cast<void>(ignoringInterrupts);
    const KeyMode mode(input);
    if (!mode.ok()) return KeyPress::Unread();
    for (;;) {
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputW(input, &record, 1, &read) || read != 1) return KeyPress::Unread();
        if (const std::optional<KeyPress> key = keyEvents.Take(record)) return *key;
    }
}

void DiscardTypedAhead() {
    const HANDLE input = ConsoleInput();
    if (input == INVALID_HANDLE_VALUE) return;
    // Read rather than flushed, so that a key released meanwhile is seen released.
    DWORD pending = 0;
    while (GetNumberOfConsoleInputEvents(input, &pending) && pending > 0) {
        INPUT_RECORD records[64];
        DWORD read = 0;
        if (!ReadConsoleInputW(input, records, std::min<DWORD>(pending, 64), &read) || read == 0) {
            break;
        }
        for (DWORD i = 0; i < read; ++i) keyEvents.Discard(records[i]);
    }
    keyEvents.QuestionAsked();
}
