/*
 * String work on Windows-style paths that accepts either separator. It splits off a directory,
 * tells a full drive or UNC path from a relative one, and matches file names against '*' and '?'
 * wildcards without recursion.
 */
#include "platform/registry/paths.h"

#include "platform/text/utf8.h"

namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The length of the name that starts at path[at] and ends at a separator or the path's end.
std::size_t NameLength(const std::string& path, std::size_t at) {
    std::size_t end = at;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    return end - at;
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return ".";
    // A separator at index 0 keeps the root: "/x" gives "/", while "a\b\c" gives "a\b".
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

bool IsFullWindowsPath(const std::string& path) {
    const bool driveLetter =
        path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z');
    if (driveLetter && path[1] == ':' && IsSeparator(path[2])) return true;
    if (path.size() < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return false;
    const std::size_t server = NameLength(path, 2);
    if (server == 0 || path.compare(2, server, "?") == 0 || path.compare(2, server, ".") == 0) {
        return false;
    }
    const std::size_t share = 2 + server + 1;
    return share < path.size() && NameLength(path, share) > 0;
}

bool MatchesWildcard(const std::string& name, const std::string& pattern) {
    // Greedy matching that backs up to the last '*': linear in practice, never recursive. The
    // name is walked a character at a time.
    std::size_t n = 0, p = 0;
    std::size_t starPattern = std::string::npos, starName = 0;
    while (n < name.size()) {
        const std::size_t size = Utf8CharacterSize(name, n);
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
            starName += Utf8CharacterSize(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}
