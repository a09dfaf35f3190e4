// A Windows console's input events, made by the test, as the key presses the dialogue receives.
#include <gtest/gtest.h>

#include <vector>

#include "key_press_printing.h"
#include "platform/console/console_key_events_win32.h"

namespace {

// One key event with a repeat count of 1; every field not set here stays zero.
INPUT_RECORD Key(BOOL down, WORD virtualKey, WORD scanCode, wchar_t character, DWORD state) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    key.bKeyDown = down;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = virtualKey;
    key.wVirtualScanCode = scanCode;
    key.uChar.UnicodeChar = character;
    key.dwControlKeyState = state;
    return record;
}

// A key pressed with the modifiers in state and released again.
std::vector<INPUT_RECORD> Press(WORD virtualKey, WORD scanCode, wchar_t character,
                                DWORD state = 0) {
    // The release carries the same character and modifier state as the press.
    return {Key(TRUE, virtualKey, scanCode, character, state),
            Key(FALSE, virtualKey, scanCode, character, state)};
}

// first is taken by value, so the caller's vector is left as it was and the joined copy is
// returned.
std::vector<INPUT_RECORD> Then(std::vector<INPUT_RECORD> first,
                               const std::vector<INPUT_RECORD>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// An event of a type other than KEY_EVENT, with all its other fields zero.
INPUT_RECORD Focus() {
    INPUT_RECORD record{};
    record.EventType = FOCUS_EVENT;
    return record;
}

struct EventsCase {
    const char* name;
    std::vector<INPUT_RECORD> events;
    std::vector<KeyPress> presses;
};

TEST(KeyEvents, GiveEachKeyAsWhatItTyped) {
    // Presses of Shift and Alt with no release, so the modifier stays held for the key that
    // follows them in a case.
    const std::vector<INPUT_RECORD> shiftDown = {Key(TRUE, VK_SHIFT, 0x2A, 0, SHIFT_PRESSED)};
    const std::vector<INPUT_RECORD> altDown = {Key(TRUE, VK_MENU, 0x38, 0, LEFT_ALT_PRESSED)};
    // Modifier keys alone give no press. Escape counts as 27 even when its character is 0. An
    // input method's non-ASCII character gives kUntyped. With AltGr (left Ctrl plus right Alt),
    // '@' is typed, while Alt alone with y types nothing.
    const EventsCase cases[] = {
        {"a letter, down and up", Press('Y', 0x15, L'y'), {Typed('y')}},
        {"a capital with Shift held: Shift alone gives nothing",
         Then(shiftDown, Press('N', 0x31, L'N', SHIFT_PRESSED)), {Typed('N')}},
        {"Ctrl, Caps Lock, Num Lock and the Windows key alone give nothing",
         Then(Then(Press(VK_CONTROL, 0x1D, 0, LEFT_CTRL_PRESSED), Press(VK_CAPITAL, 0x3A, 0)),
              Then(Press(VK_NUMLOCK, 0x45, 0, ENHANCED_KEY), Press(VK_LWIN, 0x5B, 0, ENHANCED_KEY))),
         {}},
        {"an event that is no key's gives nothing", {Focus()}, {}},
        {"Ctrl+C is the character 3", Press('C', 0x2E, 3, LEFT_CTRL_PRESSED), {Typed(3)}},
        {"Enter", Press(VK_RETURN, 0x1C, L'\r'), {Typed('\r')}},
        {"Escape with its character", Press(VK_ESCAPE, 0x01, 27), {Typed(27)}},
        {"Escape without it, as Wine's console gives it", Press(VK_ESCAPE, 0x01, 0), {Typed(27)}},
        {"a kana from an input method types no ASCII character",
         Press(VK_PROCESSKEY, 0, L'ズ'), {kUntyped}},
        {"a full-width y types no ASCII character", Press(VK_PROCESSKEY, 0, L'ｙ'), {kUntyped}},
        {"a character typed with AltGr is itself",
         Press('Q', 0x10, L'@', LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED), {Typed('@')}},
        {"Alt+y types no y", Then(altDown, Press('Y', 0x15, L'y', LEFT_ALT_PRESSED)), {kUntyped}},
        {"Alt+2, whose Windows code was y's, types nothing",
         Press('2', 0x03, L'2', RIGHT_ALT_PRESSED), {kUntyped}},
        {"Shift+F6, whose Windows code was Y's, types nothing",
         Then(shiftDown, Press(VK_F6, 0x40, 0, SHIFT_PRESSED)), {kUntyped}},
        {"Alt+F7 types nothing", Press(VK_F7, 0x41, 0, LEFT_ALT_PRESSED), {kUntyped}},
        {"Up on the cursor pad, then n",
         Then(Press(VK_UP, 0x48, 0, ENHANCED_KEY), Press('N', 0x31, L'n')),
         {kUntyped, Typed('n')}},
        {"Delete on the number pad", Press(VK_DELETE, 0x53, 0), {kUntyped}},
    };
    // A fresh KeyEvents for each row, so keys held in one case do not carry into the next.
    for (const EventsCase& row : cases) {
        SCOPED_TRACE(row.name);
        KeyEvents events;
        std::vector<KeyPress> presses;
        for (const INPUT_RECORD& record : row.events) {
            // Take gives nothing for an event that is no press, such as a release, a modifier
            // alone or a focus change, so only real presses are collected.
            if (const std::optional<KeyPress> key = events.Take(record)) presses.push_back(*key);
        }
        EXPECT_EQ(presses, row.presses);
    }
}

// Scan code 0: these cases depend only on the virtual key, the character and the state.
INPUT_RECORD Down(WORD virtualKey, wchar_t character, DWORD state = 0) {
    return Key(TRUE, virtualKey, 0, character, state);
}
INPUT_RECORD Up(WORD virtualKey, wchar_t character, DWORD state = 0) {
    return Key(FALSE, virtualKey, 0, character, state);
}

struct QuestionCase {
    const char* name;
    std::vector<INPUT_RECORD> typedAhead;  // before the question, thrown away
    std::vector<INPUT_RECORD> events;      // read while the question waits
    std::vector<KeyPress> presses;
};

// A key held down when a question comes (the y that answered the prompt, held a moment too
// long while the saves were corrected) repeats as presses without releases; none of them
// answers the question. The first key pressed after the question does.
TEST(KeyEvents, RepeatsOfAKeyHeldSinceBeforeTheQuestionDoNotCount) {
    const QuestionCase cases[] = {
        {"y held: its repeats do not count, a new press does", {Down('Y', L'y')},
         {Down('Y', L'y'), Down('Y', L'y'), Up('Y', L'y'), Down('Y', L'y'), Up('Y', L'y')},
         {Typed('y')}},
        {"y released among the keys typed ahead counts when pressed again",
         {Down('Y', L'y'), Down('Y', L'y'), Up('Y', L'y')}, {Down('Y', L'y')}, {Typed('y')}},
        {"another key pressed while y is held counts", {Down('Y', L'y')},
         {Down('Y', L'y'), Down('K', L'k')}, {Typed('k')}},
        {"a key pressed after the question counts, and so do its repeats", {},
         {Down('Y', L'y'), Down('Y', L'y')}, {Typed('y'), Typed('y')}},
        {"Shift held since before the question: Shift+Y counts",
         {Down(VK_SHIFT, 0, SHIFT_PRESSED)},
         {Down(VK_SHIFT, 0, SHIFT_PRESSED), Down('Y', L'Y', SHIFT_PRESSED)}, {Typed('Y')}},
    };
    // The order is the point: the typed-ahead records go to Discard, then QuestionAsked marks the
    // question, and only the records after it go to Take.
    for (const QuestionCase& row : cases) {
        SCOPED_TRACE(row.name);
        KeyEvents events;
        for (const INPUT_RECORD& record : row.typedAhead) events.Discard(record);
        events.QuestionAsked();
        std::vector<KeyPress> presses;
        for (const INPUT_RECORD& record : row.events) {
            if (const std::optional<KeyPress> key = events.Take(record)) presses.push_back(*key);
        }
        EXPECT_EQ(presses, row.presses);
    }
}

// A program that ran before in the same console may have left virtual terminal input on.
TEST(KeyWaitMode, TakesKeysAsEventsWithoutEchoEditingOrSignals) {
    const DWORD left = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                       ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_MOUSE_INPUT | ENABLE_INSERT_MODE;
    // Processed input, line input, echo and virtual terminal input are all cleared, so Ctrl+C and
    // Enter arrive as key events unechoed; mouse input and insert mode are kept as found.
    EXPECT_EQ(KeyWaitMode(left), static_cast<DWORD>(ENABLE_MOUSE_INPUT | ENABLE_INSERT_MODE));
}

// Wine cannot send Ctrl+Break to a program: the handler's decision stands in for it.
TEST(IgnoreInterrupt, IgnoresCtrlCAndCtrlBreakOnly) {
    // Ctrl+C and Ctrl+Break are ignored; close, logoff and shutdown are not, so the program can
    // still be ended that way.
    EXPECT_TRUE(IgnoreInterrupt(CTRL_C_EVENT));
    EXPECT_TRUE(IgnoreInterrupt(CTRL_BREAK_EVENT));
    EXPECT_FALSE(IgnoreInterrupt(CTRL_CLOSE_EVENT));
    EXPECT_FALSE(IgnoreInterrupt(CTRL_LOGOFF_EVENT));
    EXPECT_FALSE(IgnoreInterrupt(CTRL_SHUTDOWN_EVENT));
}

}  // namespace
