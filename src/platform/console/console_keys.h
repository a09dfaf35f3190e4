#pragma once
// Single key presses read from the console itself (never from standard input), without echo
// and without waiting for Enter, each given as what it typed. On Windows the console's input
// events; natively the terminal in raw mode, its escape sequences read as the keys they are.
// Keys typed before a question are discarded on both; without a console a read says so.

struct KeyPress {
    enum class Kind {
        Character,    // the key typed an ASCII character, control characters too (Ctrl+C: 3)
        NoCharacter,  // it typed no ASCII character of its own: a function, cursor or editing
                      // key, a key held with Alt, a character outside ASCII (kana, full-width)
        NoConsole,    // there is no console to read, or reading it failed
    };
    Kind kind;
    char character;  // the character, for Kind::Character

    static KeyPress Typed(char c) { return {Kind::Character, c}; }
    static KeyPress Untyped() { return {Kind::NoCharacter, 0}; }
    static KeyPress Unread() { return {Kind::NoConsole, 0}; }
};

// Waits for the next key press and gives it; gives Kind::NoConsole at once when there is no
// console. Shift, Ctrl, Alt, Caps Lock and Num Lock pressed alone, and key releases, are no key
// presses: the wait goes on. From the first call on, Ctrl+C is a key and never ends the program.
KeyPress ReadKeyPress();

// Forgets every key typed so far and not yet read, so that the next key read is one pressed
// after the question on the screen was asked.
void DiscardTypedAhead();
