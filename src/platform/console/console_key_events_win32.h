#pragma once
// How a Windows console's input events become the key presses ReadKeyPress gives; apart from
// the reading, so that tests can feed it events of their own making.
#include <windows.h>

#include <optional>
#include <set>

#include "platform/console/console_keys.h"

class KeyEvents {
public:
    // The key press an event read while a question waits stands for; none for a key release, a
    // modifier pressed alone, an event that is no key's, and the repeats of a key held down since
    // before the question was asked.
    std::optional<KeyPress> Take(const INPUT_RECORD& record);

    // An event typed ahead and thrown away: it answers nothing, but says which keys are down.
    void Discard(const INPUT_RECORD& record);

    // A question is on the screen: keys down now were pressed before it, and until they are
    // released, their repeats are no answer (a y held a moment too long must not close the
    // window before the player has read it).
    void QuestionAsked();

private:
    void Note(const KEY_EVENT_RECORD& key);

    std::set<WORD> down_;      // keys whose last event was a press
    std::set<WORD> heldOver_;  // keys held since before the question, not released since
};

// The console's input mode while a key is awaited, from the mode it had: no line editing, no
// echo, Ctrl+C as a key rather than a signal, and keys as key events rather than the escape
// sequences of virtual terminal input (in which Alt+Y would arrive as ESC and a plain y).
DWORD KeyWaitMode(DWORD consoleMode);

// The console control handler the program keeps from its first question on: Ctrl+C and
// Ctrl+Break are ignored (a correction is never stopped half way); closing the window, logging
// off and shutting down are left to Windows.
BOOL WINAPI IgnoreInterrupt(DWORD controlType);
