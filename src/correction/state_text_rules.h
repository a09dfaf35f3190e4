#pragma once
// The rules of a save's state text, written once: what becomes of a line, by how it begins.
// The filter's sizes, tables and bounds are derived from these, and the plain model the tests
// and the fuzzer check the filter against reads them too.
#include <cstddef>
#include <string_view>

namespace staterules {

// What becomes of a line that begins with a known name.
enum class Fate {
    Kept,       // copied byte for byte
    Restarted,  // replaced by kRestartLine
};

struct KnownName {
    std::string_view prefix;  // "$", the name and a tab: exact bytes, case and all
    Fate fate;
};

// The game's named entries that a save resumed at its chapter's start still needs, and its
// script position, which goes back to that start. One line each.
inline constexpr KnownName kKnownNames[] = {
    {"$lastScriptPointer\t", Fate::Restarted},
    {"$scriptFilename\t", Fate::Kept},
    {"$stackPointer\t", Fate::Kept},
};

// A line that begins with one of these bytes is the game's own bookkeeping, dropped unless it
// begins with a known name. Every other line (an empty one too) is kept.
inline constexpr std::string_view kBookkeepingLeads = "$_";

// What a restarted line becomes: the game starts a chapter's script at position 4. It ends in
// a lone line feed, whatever ended the line it replaces.
inline constexpr std::string_view kRestartLine = "$lastScriptPointer\t4\n";

// How many of a line's first bytes decide its fate: the longest known name's.
constexpr std::size_t JudgedBytes() {
    std::size_t longest = 0;
    for (const KnownName& name : kKnownNames) {
        longest = name.prefix.size() > longest ? name.prefix.size() : longest;
    }
    return longest;
}
inline constexpr std::size_t kJudgedBytes = JudgedBytes();

// The shortest name whose lines are restarted, or 0 when none is.
constexpr std::size_t ShortestRestarted() {
    std::size_t shortest = 0;
    for (const KnownName& name : kKnownNames) {
        if (name.fate == Fate::Restarted && (shortest == 0 || name.prefix.size() < shortest)) {
            shortest = name.prefix.size();
        }
    }
    return shortest;
}

}  // namespace staterules
