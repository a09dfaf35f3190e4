#include "texts/say.h"

#include <cstdio>
#include <cstring>

#include "platform/console/console_out.h"

namespace {

// The text around a format's one placeholder, and what stands in its place. A path keeps its
// own encoding, so that a console can show both it and the text.
void SayWith(const char* format, const char* placeholder, ConsolePiece value) {
    const char* at = std::strstr(format, placeholder);
    if (at == nullptr) {
        Say(format);
        return;
    }
    const std::string before(format, at);
    const std::string after(at + std::strlen(placeholder));
    WriteToConsole({{ConsolePiece::Kind::Text, before},
                    std::move(value),
                    {ConsolePiece::Kind::Text, after}});
}

}  // namespace

void Say(const char* text) { WriteToConsole({{ConsolePiece::Kind::Text, text}}); }

void Say(const char* format, const std::string& path) {
    SayWith(format, "%s", {ConsolePiece::Kind::Path, path});
}

void Say(const char* format, int number) {
    SayWith(format, "%d", {ConsolePiece::Kind::Text, std::to_string(number)});
}

void ShowSaid() { FlushConsole(); }
