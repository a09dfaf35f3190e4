#include "platform/paths.h"

namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The bytes of the UTF-8 character that starts at name[at]: Windows matches '?' with one
// character, whatever its length. A byte that starts no character stands for one.
std::size_t CharacterSize(const std::string& name, std::size_t at) {
    const unsigned char lead = static_cast<unsigned char>(name[at]);
    const std::size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t end = at + 1;
    while (end < at + size && end < name.size() &&
           (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        ++end;
    }
    return end - at;
}

}  // namespace

bool MatchesWildcard(const std::string& name, const std::string& pattern) {
    // Greedy matching that backs up to the last '*': linear in practice, never recursive. The
    // name is walked a character at a time.
    std::size_t n = 0, p = 0;
    std::size_t starPattern = std::string::npos, starName = 0;
    while (n < name.size()) {
        const std::size_t size = CharacterSize(name, n);
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += size;
        } else if (p < pattern.size() && size == 1 && FoldAscii(pattern[p]) == FoldAscii(name[n])) {
            ++p;
            ++n;
        } else if (starPattern != std::string::npos) {
            p = starPattern + 1;
            starName += CharacterSize(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}
