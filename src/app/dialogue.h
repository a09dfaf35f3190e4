#pragma once
// The dialogue both programs hold with the player, from the banner to the closing key press:
// the game looked up, a notice, one y/n question, the work on yes.
#include <functional>
#include <string>

struct Dialogue {
    const char* banner;
    const char* notice;
    // The work on yes, in the installation directory (which ends in a path separator). It says
    // its own headings and progress; "Yes" comes before it, "done" after it.
    std::function<void(const std::string& installDir)> work;
};

// Holds the dialogue. Arguments are no part of it. Gives the exit status: always 0.
int HoldDialogue(const Dialogue& dialogue);
