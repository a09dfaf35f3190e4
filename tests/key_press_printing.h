/*
 * Lets GoogleTest compare KeyPress values with EXPECT_EQ and print them when a key reader's table
 * fails.
 */
#pragma once
// Key presses compared and printed by GoogleTest, for the key readers' tables.
#include <ostream>

#include "platform/console/console_keys.h"

// Presses of any kind but Character are equal whatever their character fields hold.
inline bool operator==(const KeyPress& a, const KeyPress& b) {
    return a.kind == b.kind && (a.kind != KeyPress::Kind::Character || a.character == b.character);
}

inline std::ostream& operator<<(std::ostream& out, const KeyPress& key) {
    switch (key.kind) {
        // Printed as a number, so control bytes stay legible.
        case KeyPress::Kind::Character: return out << "typed " << int(key.character);
        case KeyPress::Kind::NoCharacter: return out << "no character";
        case KeyPress::Kind::NoConsole: return out << "no console";
    }
    return out;
}

inline KeyPress Typed(char c) { return KeyPress::Typed(c); }
const KeyPress kUntyped = KeyPress::Untyped();
