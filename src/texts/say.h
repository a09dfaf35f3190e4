#pragma once
// The program's texts written to the player's console, with the path or number each may hold.
#include <string>

// Writes one of the program's texts to standard output ("\n" becomes the platform's line end).
void Say(const char* text);

// Writes a text whose one %s stands for a file's path.
void Say(const char* format, const std::string& path);

// Writes a text whose one %d stands for a number.
void Say(const char* format, int number);

// Puts everything said so far on the screen; called before the program waits for a key.
void ShowSaid();
