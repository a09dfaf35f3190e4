#pragma once
// UTF-8 as the program meets it in paths, registry text and a terminal's keys, read one
// character at a time. A byte that starts no character stands for one character of its own.
#include <cstddef>
#include <string>

// How many bytes a character whose first byte is lead takes: 1 to 4.
inline std::size_t Utf8Length(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

inline bool IsUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The bytes of the character that starts at text[at]: as many as its first byte says, fewer
// where the text ends or a byte that continues no character comes first.
inline std::size_t Utf8CharacterSize(const std::string& text, std::size_t at) {
    const std::size_t size = Utf8Length(static_cast<unsigned char>(text[at]));
    std::size_t end = at + 1;
    while (end < at + size && end < text.size() &&
           IsUtf8Continuation(static_cast<unsigned char>(text[end]))) {
        ++end;
    }
    return end - at;
}

// The code point of the character that starts at text[at], and at moved past it. A byte that
// starts no whole character is its own code point.
inline unsigned long NextCodePoint(const std::string& text, std::size_t& at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const std::size_t size = Utf8CharacterSize(text, at);
    if (size == 1 || size != Utf8Length(lead)) return static_cast<unsigned char>(text[at++]);
    unsigned long codePoint = lead & (0x3F >> (size - 1));
    for (std::size_t i = 1; i < size; ++i) {
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    at += size;
    return codePoint;
}
