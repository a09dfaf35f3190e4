#pragma once
// The state text's lines moved to their fates, many at a time: the filter's inner loop, apart
// from where its bytes come from and where they go. No state between calls.
#include <cstddef>

#include "correction/state_text_rules.h"

namespace lineengine {

// Every buffer the engine reads or writes has this much room past its data: it reads a line's
// first bytes as whole words, and moves a line with whole stores, whatever its length.
inline constexpr std::size_t kRoom = 64;

// What becomes of a line: how many bytes of the output it takes, and where they come from (the
// line itself, or the restart line in its place).
struct Fate {
    std::size_t size;
    const char* bytes;
};

// The fate of a line of `size` bytes, judged by its first staterules::kJudgedBytes. A line too
// short to hold them must be followed by at least kRoom bytes, of the next line or zeros.
Fate Judge(const char* line, std::size_t size);

struct Moved {
    const char* rest;  // where the first line that does not end in the span begins
    char* out;         // the output's new end
    bool changed;      // a line was dropped, or restarted and was not the restart line already
};

// Writes the fates of the whole lines in [begin, end) (each ending in a line feed) at out, in
// order, and tells whether what it wrote differs from the lines it read. Reads at most kRoom
// bytes past end, and writes at most kRoom past the output's end.
Moved MoveWholeLines(const char* begin, const char* end, char* out);

// The most that `in` bytes of state text can come to: only a restarted line grows, a whole one
// by the restart line's size less its own (its name and a line feed at the least), and the
// line a read ends in, judged from its first bytes, by less than the restart line's size.
// Then the room.
constexpr std::size_t MostOutputOf(std::size_t in) {
    constexpr std::size_t restart = staterules::kRestartLine.size();
    constexpr std::size_t shortest = staterules::ShortestRestarted() + 1;
    constexpr std::size_t perLine = restart > shortest ? restart - shortest : 0;
    return in + in / shortest * perLine + restart + 2 * kRoom;
}

}  // namespace lineengine
