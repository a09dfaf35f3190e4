#include "correction/save_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/line_feeds.h"

// A save's state text is mostly short lines, a few bytes each: the filter does per line what a
// copy does per byte. So no line has a branch of its own that depends on its bytes: the line
// ends of 64 bytes are found together, each line's fate is computed from compares of its first
// bytes, and every line of a window is moved with the same unconditional stores, the output
// advancing by the line's length when it is kept, by nothing when it is dropped.

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the line ends of a block are told by byte order: the game's platforms are "
              "little-endian");

using Word = std::uint64_t;

constexpr std::size_t kFixedBlockSize = 400;
// A line's fate is known from its first 19 bytes at most ("$lastScriptPointer\t").
constexpr std::size_t kJudgedBytes = 19;
// The widest store a line is moved with, whatever its length.
constexpr std::size_t kStore = 64;
// Every buffer has this much room past its data, and is read that far: a whole store past the
// last line's start.
constexpr std::size_t kRoom = kStore;
// The game starts a chapter's script at position 4. Padded to a whole store.
constexpr char kRestartLine[kStore] = "$lastScriptPointer\t4\n";
constexpr std::size_t kRestartSize = 21;
// A line unfinished at the end of a read, too short to judge, waits for the next read here.
constexpr std::size_t kCarryRoom = 32;
// The work file is written in whole pages of this many bytes, each write starting where a page
// does: the system's file cache then never has to join a page from two writes.
constexpr std::size_t kPage = 4096;
// The state text is walked in windows of this many bytes: a window's line ends fit in the
// processor's nearest cache with its bytes.
constexpr std::size_t kWindow = 4096;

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

// A known name's first bytes as three words, the part of the second and third that is
// compared, and what a line that begins with it comes to. A whole cache line each, so that a
// line's third byte gives its entry with a shift and a mask.
struct alignas(64) Name {
    Word word[3];
    Word compared[2];
    Word keep;         // all ones for a name whose lines are kept
    Word restartSize;  // the restart line's size for the name whose line is replaced, else 0
};

constexpr Word BytesOf(const char* text, std::size_t from, std::size_t size) {
    Word word = 0;
    for (std::size_t i = 0; i < 8 && from + i < size; ++i) {
        word |= static_cast<Word>(static_cast<unsigned char>(text[from + i])) << (8 * i);
    }
    return word;
}

constexpr Word MaskOf(std::size_t from, std::size_t size) {
    Word mask = 0;
    for (std::size_t i = 0; i < 8 && from + i < size; ++i) mask |= Word{0xFF} << (8 * i);
    return mask;
}

constexpr Name NameOf(const char* text, std::size_t size, bool restart) {
    return {{BytesOf(text, 0, size), BytesOf(text, 8, size), BytesOf(text, 16, size)},
            {MaskOf(8, size), MaskOf(16, size)},
            restart ? Word{0} : ~Word{0},
            restart ? Word{kRestartSize} : Word{0}};
}

// The three names differ in their third byte ("$lastScriptPointer\t", "$scriptFilename\t",
// "$stackPointer\t"), and so does its low five bits: a line is compared with the one name its
// third byte points to. A line whose third byte points to none is compared with a name no line
// has (its first word is all line feeds past the first byte) that keeps and replaces nothing.
constexpr std::size_t kNameIndexBits = 0x1F;
constexpr std::size_t NameIndex(char third) {
    return static_cast<unsigned char>(third) & kNameIndexBits;
}

struct Names {
    Name byIndex[kNameIndexBits + 1];
};

constexpr Names MakeNames() {
    Names names{};
    for (Name& name : names.byIndex) name = {{0x0A0A0A0A0A0A0A00ull, 0, 0}, {0, 0}, 0, 0};
    names.byIndex[NameIndex('a')] = NameOf("$lastScriptPointer\t", 19, true);
    names.byIndex[NameIndex('c')] = NameOf("$scriptFilename\t", 16, false);
    names.byIndex[NameIndex('t')] = NameOf("$stackPointer\t", 14, false);
    return names;
}

constexpr Names kNames = MakeNames();
static_assert(NameIndex('a') != NameIndex('c') && NameIndex('a') != NameIndex('t') &&
                  NameIndex('c') != NameIndex('t'),
              "each name has a place of its own");

// Whether a line that begins with a byte is kept whatever follows: all ones for every byte
// but the two that begin the lines the game uses for its own bookkeeping.
struct PlainLeads {
    Word byByte[256];
};

constexpr PlainLeads MakePlainLeads() {
    PlainLeads leads{};
    for (Word& lead : leads.byByte) lead = ~Word{0};
    leads.byByte[static_cast<unsigned char>('$')] = 0;
    leads.byByte[static_cast<unsigned char>('_')] = 0;
    return leads;
}

constexpr PlainLeads kPlainLeads = MakePlainLeads();

// What becomes of a line, decided without a branch: how many bytes of the output it takes,
// and where they come from (the line itself, or the restart line in its place).
struct Fate {
    std::size_t size;
    const char* bytes;
};

// A line's first 24 bytes are read as words. Past a line shorter than that lie the next line's
// bytes or the buffer's room: a line that short never begins with a name, since its line feed
// (or, for the save's last line, the zero bytes after it in a buffer of its own) differs from
// every byte of a name.
inline Fate Judge(const char* line, std::size_t size) {
    const Word first = Load(line);
    const Name& name = kNames.byIndex[(first >> 16) & kNameIndexBits];
    const Word differ = (first ^ name.word[0]) |
                        ((Load(line + 8) ^ name.word[1]) & name.compared[0]) |
                        ((Load(line + 16) ^ name.word[2]) & name.compared[1]);
    const Word named = Word{0} - (differ == 0);  // all ones when the line begins with the name
    const Word keep = kPlainLeads.byByte[first & 0xFF] | (named & name.keep);
    const Word restartSize = named & name.restartSize;
    return {static_cast<std::size_t>((keep & size) | restartSize),
            restartSize != 0 ? kRestartLine : line};
}

// Writes the line's fate at out; gives the output's new end. A line is moved with a whole store
// of kHead bytes whatever its length, and with one of its last kTail bytes when kTail is not
// zero: lines up to kHead + kTail bytes need nothing more. Every buffer has the room.
template <std::size_t kHead, std::size_t kTail>
inline char* Emit(char* out, const char* line, std::size_t size) {
    static_assert(kHead <= kStore && kTail <= kHead, "a line's stores stay within the room");
    const Fate fate = Judge(line, size);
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

// Walks the save's bytes as they arrive, in reads of any size, into an output buffer whose
// whole pages are handed to the work stream once a read.
class SaveFilter {
public:
    // Works in buffers, which grow to what reads of pieceSize need; what is in them does not
    // matter, since every byte the filter reads past a read's bytes is only compared or copied
    // into room past the output.
    SaveFilter(SaveBuffers& buffers, std::size_t pieceSize)
        : in_(Sized(buffers.read, kCarryRoom + pieceSize + kRoom)),
          // Room for the output that waits for a whole page, then for a read's.
          out_(Sized(buffers.written, kPage + OutputRoom(kCarryRoom + pieceSize))),
          pieceSize_(pieceSize) {}

    // Where the next read goes, and how much it may take.
    char* piece() { return in_ + kCarryRoom; }
    std::size_t pieceSize() const { return pieceSize_; }

    // Filters the got bytes just read into piece(), after the output that waits for a whole
    // page; gives the size of output() that is ready.
    std::size_t Feed(std::size_t got) {
        const char* p = piece();
        const char* const end = p + got;
        char* out = out_ + waiting_;
        if (phase_ == Phase::Header) p = FeedHeader(p, end, out);
        if (phase_ == Phase::FixedBlock) p = FeedFixedBlock(p, end, out);
        if (phase_ == Phase::StateText) {
            // The first bytes of an unfinished line go back before this read's bytes.
            char* const begin = const_cast<char*>(p) - carried_;
            std::memmove(begin, carry_, carried_);
            carried_ = 0;
            FeedStateText(begin, end, out);
        }
        return static_cast<std::size_t>(out - out_);
    }

    // The first `written` bytes of the `ready` ones went to the work file: the rest waits at the
    // front for the next.
    void Written(std::size_t written, std::size_t ready) {
        std::memmove(out_, out_ + written, ready - written);
        waiting_ = ready - written;
    }

    // The end of the save: a last line too short to have been judged is judged now, and what
    // it comes to follows the output that waits; gives the size of output(). The save is
    // damaged when it ends before the state text.
    std::size_t Finish() {
        char line[kCarryRoom + kRoom] = {};
        std::memcpy(line, carry_, carried_);
        char* const out = out_ + waiting_;
        char* const end = carried_ > 0 ? Emit<kStore, 0>(out, line, carried_) : out;
        carried_ = 0;
        return static_cast<std::size_t>(end - out_);
    }
    bool damaged() const { return phase_ != Phase::StateText; }

    const char* output() const { return out_; }

private:
    enum class Phase { Header, FixedBlock, StateText };

    // The most a read of `in` bytes can come to. Only a restarted line grows: a line of 20
    // bytes or more ("$lastScriptPointer\t" and its line feed) becomes 21, and one more line
    // at the read's end may become 21 from 19. Then a whole store of room.
    static std::size_t OutputRoom(std::size_t in) { return in + in / 16 + 2 * kRoom; }
    static char* Sized(std::vector<char>& buffer, std::size_t size) {
        if (buffer.size() < size) buffer.resize(size);
        return buffer.data();
    }
    // What becomes of the rest of a line whose first bytes came in an earlier read.
    enum class Rest { None, Keep, Drop };

    static char* Copy(char* out, const char* from, std::size_t size) {
        std::memcpy(out, from, size);
        return out + size;
    }

    const char* FeedHeader(const char* p, const char* end, char*& out) {
        const void* zero = std::memchr(p, '\0', static_cast<std::size_t>(end - p));
        const char* stop = zero != nullptr ? static_cast<const char*>(zero) + 1 : end;
        out = Copy(out, p, static_cast<std::size_t>(stop - p));
        if (zero != nullptr) phase_ = Phase::FixedBlock;
        return stop;
    }

    const char* FeedFixedBlock(const char* p, const char* end, char*& out) {
        const std::size_t taken = std::min(static_cast<std::size_t>(end - p), blockLeft_);
        out = Copy(out, p, taken);
        blockLeft_ -= taken;
        if (blockLeft_ == 0) phase_ = Phase::StateText;
        return p + taken;
    }

    void FeedStateText(const char* p, const char* const end, char*& out) {
        if (rest_ != Rest::None) {
            p = FeedRest(p, end, out);
            if (p == end) return;
        }
        const char* line = p;
        char* to = out;
        for (const char* window = p; window < end; window += kWindow) {
            const std::size_t size = std::min(kWindow, static_cast<std::size_t>(end - window));
            const std::size_t blocks = (size + 63) / 64;
            FindLineFeeds(window, blocks, masks_);
            // The bytes past the read are only room.
            if (size % 64 != 0) masks_[blocks - 1] &= (Word{1} << (size % 64)) - 1;
            // A window is taken to be like the one before it: a wrong guess costs only time.
            const std::size_t lines = longLines_ ? MoveLines<LongLines>(window, blocks, line, to)
                                                 : MoveLines<ShortLines>(window, blocks, line, to);
            longLines_ = lines * kLongLine < size;
        }
        out = to;
        FeedUnfinished(line, end, out);
    }

    // Moves the fates of the lines that end in the window's blocks to `to`, from `line` on;
    // gives how many there were.
    template <typename Kind>
    std::size_t MoveLines(const char* window, std::size_t blocks, const char*& line, char*& to) {
        std::uint32_t* found = ends_;
        for (std::size_t b = 0; b < blocks; ++b) {
            found = LineEnds<Kind::kFirstEnds, Kind::kThenEnds>(
                masks_[b], static_cast<std::uint32_t>(64 * b), found);
        }
        for (const std::uint32_t* lineEnd = ends_; lineEnd < found; ++lineEnd) {
            // Read once: the stores that move a line could, for all the compiler knows, change it.
            const char* const end = window + *lineEnd;
            to = Emit<Kind::kHead, Kind::kTail>(to, line, static_cast<std::size_t>(end - line));
            line = end;
        }
        return static_cast<std::size_t>(found - ends_);
    }

    // The rest of a line judged in an earlier read, up to and including its line feed.
    const char* FeedRest(const char* p, const char* end, char*& out) {
        const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        const char* const stop = newline != nullptr ? static_cast<const char*>(newline) + 1 : end;
        if (rest_ == Rest::Keep) out = Copy(out, p, static_cast<std::size_t>(stop - p));
        if (newline != nullptr) rest_ = Rest::None;
        return stop;
    }

    // A line the read ended in. Once its judged bytes are here its fate is known, and its rest
    // follows that fate in the reads to come; until then its first bytes wait in carry_.
    void FeedUnfinished(const char* line, const char* end, char*& out) {
        const std::size_t size = static_cast<std::size_t>(end - line);
        if (size < kJudgedBytes) {
            std::memcpy(carry_, line, size);
            carried_ = size;
            return;
        }
        const Fate fate = Judge(line, size);
        rest_ = fate.bytes == line && fate.size > 0 ? Rest::Keep : Rest::Drop;
        out = Copy(out, fate.bytes, fate.size);
    }

    char* const in_;
    char* const out_;
    const std::size_t pieceSize_;
    Phase phase_ = Phase::Header;
    std::size_t blockLeft_ = kFixedBlockSize;
    Rest rest_ = Rest::None;
    char carry_[kCarryRoom] = {};
    std::size_t carried_ = 0;
    std::size_t waiting_ = 0;  // output at the front of out_, less than a page, not yet written
    bool longLines_ = false;  // whether the last window was of long lines
    Word masks_[kWindow / 64];
    std::uint32_t ends_[kWindow + 8];  // a line end a byte at the most, and LineEnds' excess
};

bool Put(std::FILE* stream, const char* data, std::size_t size) {
    return size == 0 || std::fwrite(data, 1, size, stream) == size;
}

}  // namespace

CorrectionResult CorrectSaveStream(std::FILE* save, std::FILE* work, SaveBuffers& buffers,
                                   std::size_t pieceSize) {
    SaveFilter filter(buffers, std::max<std::size_t>(pieceSize, 1));
    for (;;) {
        const std::size_t got = std::fread(filter.piece(), 1, filter.pieceSize(), save);
        if (got > 0) {
            const std::size_t ready = filter.Feed(got);
            const std::size_t pages = ready / kPage * kPage;
            if (!Put(work, filter.output(), pages)) return CorrectionResult::WriteFailed;
            filter.Written(pages, ready);
        }
        if (got < filter.pieceSize()) break;  // the end of the save, or a failed read
    }
    // Only a stream that says it reached its end has been read whole; some C runtimes end a
    // failed read without setting the error flag.
    if (std::ferror(save) || !std::feof(save)) return CorrectionResult::ReadFailed;
    if (!Put(work, filter.output(), filter.Finish())) return CorrectionResult::WriteFailed;
    return filter.damaged() ? CorrectionResult::Damaged : CorrectionResult::Corrected;
}

CorrectionResult CorrectSaveStream(std::FILE* save, std::FILE* work, std::size_t pieceSize) {
    SaveBuffers buffers;
    return CorrectSaveStream(save, work, buffers, pieceSize);
}
