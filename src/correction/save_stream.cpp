#include "correction/save_stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "correction/line_engine.h"
#include "correction/state_text_rules.h"

namespace {

constexpr std::size_t kFixedBlockSize = 400;
// A line unfinished at the end of a read, too short to judge, waits for the next read here,
// and goes back before it: room for the bytes that judge a line, in whole 16 bytes so that
// every read lands where the one before did.
constexpr std::size_t kCarryRoom = (staterules::kJudgedBytes + 15) / 16 * 16;
// The work file is written in whole pages of this many bytes, each write starting where a page
// does: the system's file cache then never has to join a page from two writes.
constexpr std::size_t kPage = 4096;

char* Sized(std::vector<char>& buffer, std::size_t size) {
    if (buffer.size() < size) buffer.resize(size);
    return buffer.data();
}

char* Copy(char* out, const char* from, std::size_t size) {
    std::memcpy(out, from, size);
    return out + size;
}

bool Put(std::FILE* stream, const char* data, std::size_t size) {
    return size == 0 || std::fwrite(data, 1, size, stream) == size;
}

// The corrected bytes on their way to the work file: whole pages go once a read, and the rest
// waits at the front of the buffer for the next.
class PageOutput {
public:
    // Room for what waits for a whole page, then for the most one read can come to.
    PageOutput(std::vector<char>& buffer, std::size_t mostOfARead)
        : out_(Sized(buffer, kPage + mostOfARead)) {}

    // Where the next bytes go.
    char* end() const { return out_ + ready_; }
    void GrewTo(const char* end) { ready_ = static_cast<std::size_t>(end - out_); }

    bool PutWholePages(std::FILE* work) {
        const std::size_t pages = ready_ / kPage * kPage;
        if (!Put(work, out_, pages)) return false;
        std::memmove(out_, out_ + pages, ready_ - pages);
        ready_ -= pages;
        return true;
    }
    bool PutTheRest(std::FILE* work) { return Put(work, out_, ready_); }

private:
    char* const out_;
    std::size_t ready_ = 0;
};

// Reads the save in pieces of any size: its header and fixed block are copied, and the state
// text's whole lines go to the line engine. A line cut by a read's end is judged as soon as its
// first bytes are here, and the rest of it follows its fate in the reads to come.
class SaveReader {
public:
    // Works in a buffer, which grows to what reads of pieceSize need; what is in it does not
    // matter, since every byte read past a read's bytes is only compared or copied into room
    // past the output.
    SaveReader(std::vector<char>& buffer, std::size_t pieceSize)
        : in_(Sized(buffer, kCarryRoom + pieceSize + lineengine::kRoom)), pieceSize_(pieceSize) {}

    // Where the next read goes, and how much it may take.
    char* piece() { return in_ + kCarryRoom; }
    std::size_t pieceSize() const { return pieceSize_; }
    // The most a read's bytes can come to.
    std::size_t mostOfARead() const { return lineengine::MostOutputOf(kCarryRoom + pieceSize_); }

    // Filters the got bytes just read into piece() to out; gives the output's new end.
    char* Feed(std::size_t got, char* out) {
        const char* p = piece();
        const char* const end = p + got;
        if (phase_ == Phase::Header) p = FeedHeader(p, end, out);
        if (phase_ == Phase::FixedBlock) p = FeedFixedBlock(p, end, out);
        if (phase_ == Phase::StateText) {
            // The first bytes of an unfinished line go back before this read's bytes.
            char* const begin = in_ + (p - in_) - carried_;
            std::memmove(begin, carry_, carried_);
            carried_ = 0;
            FeedStateText(begin, end, out);
        }
        return out;
    }

    // The end of the save: a last line too short to have been judged is judged now, and what
    // it comes to follows at out; gives the output's new end. The save is damaged when it ends
    // before the state text.
    char* Finish(char* out) {
        char line[kCarryRoom + lineengine::kRoom] = {};
        std::memcpy(line, carry_, carried_);
        if (carried_ > 0) {
            const lineengine::Fate fate = lineengine::Judge(line, carried_);
            out = Copy(out, fate.bytes, fate.size);
        }
        carried_ = 0;
        return out;
    }
    bool damaged() const { return phase_ != Phase::StateText; }

private:
    enum class Phase { Header, FixedBlock, StateText };
    // What becomes of the rest of a line whose first bytes came in an earlier read.
    enum class Rest { None, Keep, Drop };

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

    void FeedStateText(const char* p, const char* end, char*& out) {
        if (rest_ != Rest::None) {
            p = FeedRest(p, end, out);
            if (p == end) return;
        }
        const lineengine::Moved moved = lineengine::MoveWholeLines(p, end, out);
        out = moved.out;
        FeedUnfinished(moved.rest, end, out);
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
        if (size < staterules::kJudgedBytes) {
            std::memcpy(carry_, line, size);
            carried_ = size;
            return;
        }
        const lineengine::Fate fate = lineengine::Judge(line, size);
        rest_ = fate.bytes == line && fate.size > 0 ? Rest::Keep : Rest::Drop;
        out = Copy(out, fate.bytes, fate.size);
    }

    char* const in_;
    const std::size_t pieceSize_;
    Phase phase_ = Phase::Header;
    std::size_t blockLeft_ = kFixedBlockSize;
    Rest rest_ = Rest::None;
    char carry_[kCarryRoom] = {};
    std::size_t carried_ = 0;
};

}  // namespace

CorrectionResult CorrectSaveStream(std::FILE* save, std::FILE* work, SaveBuffers& buffers,
                                   std::size_t pieceSize) {
    SaveReader reader(buffers.read, std::max<std::size_t>(pieceSize, 1));
    PageOutput output(buffers.written, reader.mostOfARead());
    for (;;) {
        const std::size_t got = std::fread(reader.piece(), 1, reader.pieceSize(), save);
        if (got > 0) {
            output.GrewTo(reader.Feed(got, output.end()));
            if (!output.PutWholePages(work)) return CorrectionResult::WriteFailed;
        }
        if (got < reader.pieceSize()) break;  // the end of the save, or a failed read
    }
    // Only a stream that says it reached its end has been read whole; some C runtimes end a
    // failed read without setting the error flag.
    if (std::ferror(save) || !std::feof(save)) return CorrectionResult::ReadFailed;
    output.GrewTo(reader.Finish(output.end()));
    if (!output.PutTheRest(work)) return CorrectionResult::WriteFailed;
    return reader.damaged() ? CorrectionResult::Damaged : CorrectionResult::Corrected;
}

CorrectionResult CorrectSaveStream(std::FILE* save, std::FILE* work, std::size_t pieceSize) {
    SaveBuffers buffers;
    return CorrectSaveStream(save, work, buffers, pieceSize);
}
