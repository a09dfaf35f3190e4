#pragma once
// How a Windows console's input events become the key presses ReadKeyPress gives; apart from
// the reading, so that tests can feed it events of their own making.
#include <windows.h>

#include <optional>

#include "platform/console_keys.h"

class KeyEvents {
public:
    // The key press the event stands for; none for a key release, a modifier pressed alone and
    // an event that is no key's.
    std::optional<KeyPress> Take(const INPUT_RECORD& record);
};
