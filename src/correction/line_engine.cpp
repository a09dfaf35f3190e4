#include "correction/line_engine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "correction/line_feeds.h"

// A save's state text is mostly short lines, a few bytes each: the filter does per line what a
// copy does per byte. So no line has a branch of its own that depends on its bytes: the line
// ends of 64 bytes are found together, each line's fate is computed from compares of its first
// bytes, and every line of a window is moved with the same unconditional stores, the output
// advancing by the line's length when it is kept, by nothing when it is dropped.

namespace lineengine {
namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the line ends of a block are told by byte order: the game's platforms are "
              "little-endian");

using Word = std::uint64_t;
using staterules::kKnownNames;

// The widest store a line is moved with, whatever its length.
constexpr std::size_t kStore = 64;
static_assert(kStore <= kRoom, "a line's stores stay within the room");

// A line is compared with a name as three words: its first bytes and the name's.
constexpr std::size_t kComparedWords = 3;

// The engine's assumptions about the rules, each checked where it is made.
constexpr bool EveryName(bool (*holds)(std::string_view prefix)) {
    for (const staterules::KnownName& name : kKnownNames) {
        if (!holds(name.prefix)) return false;
    }
    return true;
}
static_assert(staterules::kJudgedBytes <= kComparedWords * 8,
              "the longest name fits the words a line is compared in");
static_assert(EveryName([](std::string_view prefix) { return prefix.size() >= 8; }),
              "a line's first word is compared whole: every name fills it");
static_assert(EveryName([](std::string_view prefix) {
                  return staterules::kBookkeepingLeads.find(prefix.front()) != std::string_view::npos;
              }),
              "a name's lines are told from plain ones by their first byte: every name begins "
              "with a bookkeeping lead");
static_assert(EveryName([](std::string_view prefix) {
                  return prefix.find('\n') == std::string_view::npos &&
                         prefix.find('\0') == std::string_view::npos;
              }),
              "a line shorter than a name is compared with the bytes after it (the next line, "
              "or the zeros after the save's last): its line feed, or a zero, tells it apart");
static_assert(!staterules::kRestartLine.empty() && staterules::kRestartLine.size() <= kStore,
              "the restart line is moved with one store");

// The names are told apart by the low bits of their third byte: a line is compared with the
// one name its own third byte points to.
constexpr unsigned kNameIndexBits = 0x1F;
constexpr unsigned NameIndex(char third) {
    return static_cast<unsigned char>(third) & kNameIndexBits;
}
constexpr bool NamesHavePlacesOfTheirOwn() {
    bool taken[kNameIndexBits + 1] = {};
    for (const staterules::KnownName& name : kKnownNames) {
        if (taken[NameIndex(name.prefix[2])]) return false;
        taken[NameIndex(name.prefix[2])] = true;
    }
    return true;
}
static_assert(NamesHavePlacesOfTheirOwn(), "no two names share the low bits of their third byte");

inline Word Load(const char* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The lowest bit set in a word that has one.
inline unsigned LowestBit(Word word) { return static_cast<unsigned>(__builtin_ctzll(word)); }

// Calls take(kFrom), take(kFrom + 1), ... in turn, written out rather than looped.
template <unsigned kFrom, typename Take, unsigned... kIndex>
inline void TakeEach(Take& take, std::integer_sequence<unsigned, kIndex...>) {
    (take(kFrom + kIndex), ...);
}

// Writes where each line that ends in the block at offset `base` ends (just past its line
// feed), in order; gives the end of what was written. kFirst are always written, kFirst + kThen
// when there are more than kFirst, and one at a time only past that.
template <unsigned kFirst, unsigned kThen>
inline std::uint32_t* LineEnds(Word mask, std::uint32_t base, std::uint32_t* ends) {
    // The top bit stands in for the ones already taken, so that no empty word is asked for its
    // lowest bit; what it gives lies past the count and is never read.
    const Word stop = Word{1} << 63;
    unsigned count = 0;
    const auto take = [&](unsigned i) {
        ends[i] = base + LowestBit(mask | stop) + 1;
        count += mask != 0;
        mask &= mask - 1;
    };
    TakeEach<0>(take, std::make_integer_sequence<unsigned, kFirst>{});
    if (mask != 0) {
        TakeEach<kFirst>(take, std::make_integer_sequence<unsigned, kThen>{});
        while (mask != 0) take(count);  // every take so far found a line end
    }
    return ends + count;
}

// A known name's first bytes as words, the part of the second and third that is compared, and
// what a line that begins with it comes to. A whole cache line each, so that a line's third
// byte gives its entry with a shift and a mask.
struct alignas(64) Name {
    Word word[kComparedWords];
    Word compared[kComparedWords - 1];
    Word keep;         // all ones for a name whose lines are kept
    Word restart;      // all ones for a name whose lines are restarted
    Word restartSize;  // the restart line's size for a name whose lines are restarted, else 0
};

constexpr Word BytesOf(std::string_view text, std::size_t from) {
    Word word = 0;
    for (std::size_t i = 0; i < 8 && from + i < text.size(); ++i) {
        word |= static_cast<Word>(static_cast<unsigned char>(text[from + i])) << (8 * i);
    }
    return word;
}

constexpr Word MaskOf(std::size_t from, std::size_t size) {
    Word mask = 0;
    for (std::size_t i = 0; i < 8 && from + i < size; ++i) mask |= Word{0xFF} << (8 * i);
    return mask;
}

struct Names {
    Name byIndex[kNameIndexBits + 1];
};

// Where no name has its place the entry is all zeros: it keeps and restarts nothing, so
// whether a line matches it changes nothing.
constexpr Names MakeNames() {
    Names names{};
    for (const staterules::KnownName& known : kKnownNames) {
        const std::string_view text = known.prefix;
        const bool restarted = known.fate == staterules::Fate::Restarted;
        names.byIndex[NameIndex(text[2])] = {
            {BytesOf(text, 0), BytesOf(text, 8), BytesOf(text, 16)},
            {MaskOf(8, text.size()), MaskOf(16, text.size())},
            restarted ? Word{0} : ~Word{0},
            restarted ? ~Word{0} : Word{0},
            restarted ? Word{staterules::kRestartLine.size()} : Word{0}};
    }
    return names;
}

constexpr Names kNames = MakeNames();

// Whether a line that begins with a byte is kept whatever follows: all ones for every byte
// but the bookkeeping leads.
struct PlainLeads {
    Word byByte[256];
};

constexpr PlainLeads MakePlainLeads() {
    PlainLeads leads{};
    for (Word& lead : leads.byByte) lead = ~Word{0};
    for (const char lead : staterules::kBookkeepingLeads) {
        leads.byByte[static_cast<unsigned char>(lead)] = 0;
    }
    return leads;
}

constexpr PlainLeads kPlainLeads = MakePlainLeads();

// The restart line, padded to a whole store.
struct Padded {
    char bytes[kStore];
};
constexpr Padded PadRestartLine() {
    Padded padded{};
    for (std::size_t i = 0; i < staterules::kRestartLine.size(); ++i) {
        padded.bytes[i] = staterules::kRestartLine[i];
    }
    return padded;
}
constexpr Padded kRestart = PadRestartLine();

// A restarted line that already is the restart line comes out as it went in: a save corrected
// before stays the same bytes. Its name has told its first bytes; the rest of the restart line
// is compared as one word, the line's third.
constexpr bool RestartLineBeginsWithEveryRestartedName() {
    for (const staterules::KnownName& name : kKnownNames) {
        if (name.fate != staterules::Fate::Restarted) continue;
        if (name.prefix.size() < 16 ||
            staterules::kRestartLine.substr(0, name.prefix.size()) != name.prefix) {
            return false;
        }
    }
    return true;
}
static_assert(RestartLineBeginsWithEveryRestartedName(),
              "a restarted line's name covers its first two words, and the restart line begins "
              "with it");
static_assert(staterules::kRestartLine.size() > 16 &&
                  staterules::kRestartLine.size() <= kComparedWords * 8,
              "the restart line ends in a line's third word");
constexpr Word kRestartThird = BytesOf(staterules::kRestartLine, 16);
constexpr Word kRestartThirdMask = MaskOf(16, staterules::kRestartLine.size());

// A line's fate, and whether the line as a whole (up to its line feed) comes out other than it
// went in: not zero when it is dropped, or restarted and not already the restart line.
struct Judged {
    Fate fate;
    Word changes;
};

// A line's first words are read whole. Past a line shorter than that lie the next line's
// bytes or the buffer's room: a line that short never begins with a name (see above).
inline Judged JudgeInline(const char* line, std::size_t size) {
    const Word first = Load(line);
    const Word third = Load(line + 16);
    const Name& name = kNames.byIndex[(first >> 16) & kNameIndexBits];
    const Word differ = (first ^ name.word[0]) |
                        ((Load(line + 8) ^ name.word[1]) & name.compared[0]) |
                        ((third ^ name.word[2]) & name.compared[1]);
    const Word named = Word{0} - (differ == 0);  // all ones when the line begins with the name
    const Word keep = kPlainLeads.byByte[first & 0xFF] | (named & name.keep);
    const Word restartSize = named & name.restartSize;
    const std::size_t fateSize = static_cast<std::size_t>((keep & size) | restartSize);
    // A line of the restart line's size that begins with its name ends in its line feed.
    const Word changes = (fateSize ^ size) |
                         (named & name.restart & (third ^ kRestartThird) & kRestartThirdMask);
    return {{fateSize, restartSize != 0 ? kRestart.bytes : line}, changes};
}

// Writes the line's fate at out; gives the output's new end. A line is moved with a whole store
// of kHead bytes whatever its length, and with one of its last kTail bytes when kTail is not
// zero: lines up to kHead + kTail bytes need nothing more. Every buffer has the room.
template <std::size_t kHead, std::size_t kTail>
inline char* Emit(char* out, const char* line, std::size_t size, Word& changes) {
    static_assert(kHead <= kStore && kTail <= kHead, "a line's stores stay within the room");
    const Judged judged = JudgeInline(line, size);
    const Fate fate = judged.fate;
    changes |= judged.changes;
    std::memcpy(out, fate.bytes, kHead);
    if constexpr (kTail > 0) {
        const std::size_t tail = std::max(fate.size, kHead) - kTail;
        std::memcpy(out + tail, fate.bytes + tail, kTail);
    }
    // A longer line that is kept goes on in whole stores; the last may reach past it.
    for (std::size_t done = kHead; done + kTail < fate.size; done += kHead) {
        std::memcpy(out + done, fate.bytes + done, kHead);
    }
    return out + fate.size;
}

// How the lines of a window are found and moved. The game's own lines, a dozen bytes, come
// several to a block: their ends are taken four and four, and a store of 32 bytes moves each.
// Lines of 30 bytes and more come one or two to a block, and many would need a second store
// that no branch could foresee: their ends are taken two and two, and each is moved with a
// store of 64 bytes and one of its last 16.
struct ShortLines {
    static constexpr unsigned kFirstEnds = 4, kThenEnds = 4;
    static constexpr std::size_t kHead = 32, kTail = 0;
};
struct LongLines {
    static constexpr unsigned kFirstEnds = 2, kThenEnds = 2;
    static constexpr std::size_t kHead = 64, kTail = 16;
};
// A window whose lines average more bytes than this is taken for one of long lines.
constexpr std::size_t kLongLine = 32;

// The state text is walked in windows of this many bytes: a window's line ends fit in the
// processor's nearest cache with its bytes.
constexpr std::size_t kWindow = 4096;

// Where a window's line feeds are, and where its lines end.
struct Scratch {
    Word masks[kWindow / 64];
    std::uint32_t ends[kWindow + 8];  // a line end a byte at the most, and LineEnds' excess
};

// Moves the fates of the lines that end in the window's blocks to `to`, from `line` on; gives
// how many there were.
template <typename Kind>
std::size_t MoveLines(Scratch& scratch, const char* window, std::size_t blocks,
                      const char*& line, char*& to, Word& changes) {
    std::uint32_t* found = scratch.ends;
    for (std::size_t b = 0; b < blocks; ++b) {
        found = LineEnds<Kind::kFirstEnds, Kind::kThenEnds>(
            scratch.masks[b], static_cast<std::uint32_t>(64 * b), found);
    }
    for (const std::uint32_t* lineEnd = scratch.ends; lineEnd < found; ++lineEnd) {
        // Read once: the stores that move a line could, for all the compiler knows, change it.
        const char* const end = window + *lineEnd;
        to = Emit<Kind::kHead, Kind::kTail>(to, line, static_cast<std::size_t>(end - line),
                                            changes);
        line = end;
    }
    return static_cast<std::size_t>(found - scratch.ends);
}

}  // namespace

Fate Judge(const char* line, std::size_t size) { return JudgeInline(line, size).fate; }

Moved MoveWholeLines(const char* begin, const char* end, char* out) {
    Scratch scratch;
    Word changes = 0;
    const char* line = begin;
    bool longLines = false;  // whether the last window was of long lines
    for (const char* window = begin; window < end; window += kWindow) {
        const std::size_t size = std::min(kWindow, static_cast<std::size_t>(end - window));
        const std::size_t blocks = (size + 63) / 64;
        FindLineFeeds(window, blocks, scratch.masks);
        // The bytes past the span are only room.
        if (size % 64 != 0) scratch.masks[blocks - 1] &= (Word{1} << (size % 64)) - 1;
        // A window is taken to be like the one before it: a wrong guess costs only time.
        const std::size_t lines =
            longLines ? MoveLines<LongLines>(scratch, window, blocks, line, out, changes)
                      : MoveLines<ShortLines>(scratch, window, blocks, line, out, changes);
        longLines = lines * kLongLine < size;
    }
    return {line, out, changes != 0};
}

}  // namespace lineengine
