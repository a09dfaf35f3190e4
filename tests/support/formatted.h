#pragma once
// A text of the program with its placeholder filled, as the tests expect to see it said.
#include <cstdarg>
#include <cstdio>
#include <string>

// printf-style formatting into a string of whatever length the result needs.
inline std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

inline std::string FormatText(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
    if (length > 0) std::vsnprintf(&text[0], text.size(), format, arguments);
    va_end(arguments);
    text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return text;
}
