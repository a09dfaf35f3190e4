#include "correction/save_stream.h"

#include <algorithm>
#include <cstring>
#include <string_view>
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
// waits at the front of the buffer for the next. Until the corrected save is known to differ
// from the save there is no work file: the pages that would have gone are the save's own first
// bytes, and are only counted.
class PageOutput {
public:
    // Room for what waits for a whole page, then for the most one read can come to.
    PageOutput(std::vector<char>& buffer, std::size_t mostOfARead, const OpenWork& openWork)
        : out_(Sized(buffer, kPage + mostOfARead)), openWork_(openWork) {}

    // Where the next bytes go.
    char* end() const { return out_ + ready_; }
    void GrewTo(const char* end) { ready_ = static_cast<std::size_t>(end - out_); }

    // Opens the work file, and writes to it first what the save's first bytes came to (the same
    // bytes, copied from the save again). Corrected when that worked.
    CorrectionResult Open(std::FILE* save) {
        work_ = openWork_();
        if (work_ == nullptr) return CorrectionResult::CreateFailed;
        if (passed_ == 0) return CorrectionResult::Corrected;
        // Only a save whose first change lies past its first read comes here.
        const long at = std::ftell(save);
        if (at < 0 || std::fseek(save, 0, SEEK_SET) != 0) return CorrectionResult::ReadFailed;
        for (std::size_t left = passed_; left > 0;) {
            const std::size_t size = std::min(left, kPage);
            char page[kPage];
            if (std::fread(page, 1, size, save) != size) return CorrectionResult::ReadFailed;
            if (!Put(work_, page, size)) return CorrectionResult::WriteFailed;
            left -= size;
        }
        if (std::fseek(save, at, SEEK_SET) != 0) return CorrectionResult::ReadFailed;
        return CorrectionResult::Corrected;
    }
    bool opened() const { return work_ != nullptr; }

    bool PutWholePages() {
        const std::size_t pages = ready_ / kPage * kPage;
        if (work_ != nullptr) {
            if (!Put(work_, out_, pages)) return false;
        } else {
            passed_ += pages;
        }
        std::memmove(out_, out_ + pages, ready_ - pages);
        ready_ -= pages;
        return true;
    }
    bool PutTheRest() { return work_ == nullptr || Put(work_, out_, ready_); }

private:
    char* const out_;
    const OpenWork& openWork_;
    std::FILE* work_ = nullptr;
    std::size_t ready_ = 0;
    std::size_t passed_ = 0;  // bytes that were the save's own and went nowhere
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
            changed_ = changed_ || fate.size != carried_ ||
                       std::memcmp(fate.bytes, line, carried_) != 0;
            out = Copy(out, fate.bytes, fate.size);
        }
        carried_ = 0;
        // A restarted last line without its line feed gains one.
        changed_ = changed_ || rest_ == Rest::Restarted;
        rest_ = Rest::None;
        return out;
    }
    bool damaged() const { return phase_ != Phase::StateText; }
    // True once a byte written differs from the byte read in its place.
    bool changed() const { return changed_; }

private:
    enum class Phase { Header, FixedBlock, StateText };
    // What becomes of the rest of a line whose first bytes came in an earlier read. A restarted
    // line's rest is dropped, and compared with the rest of the restart line, which it may be.
    enum class Rest { None, Keep, Drop, Restarted };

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
        changed_ = changed_ || moved.changed;
        FeedUnfinished(moved.rest, end, out);
    }

    // The rest of a line judged in an earlier read, up to and including its line feed.
    const char* FeedRest(const char* p, const char* end, char*& out) {
        const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        const char* const stop = newline != nullptr ? static_cast<const char*>(newline) + 1 : end;
        const std::size_t size = static_cast<std::size_t>(stop - p);
        if (rest_ == Rest::Keep) out = Copy(out, p, size);
        if (rest_ == Rest::Restarted) {
            const std::string_view restart = staterules::kRestartLine;
            if (restartMatched_ + size > restart.size() ||
                std::memcmp(p, restart.data() + restartMatched_, size) != 0) {
                changed_ = true;
                rest_ = Rest::Drop;
            }
            restartMatched_ += size;
        }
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
        if (fate.bytes == line && fate.size > 0) {
            rest_ = Rest::Keep;
        } else if (fate.size > 0 && size <= fate.size && std::memcmp(line, fate.bytes, size) == 0) {
            rest_ = Rest::Restarted;  // so far the restart line itself
            restartMatched_ = size;
        } else {
            rest_ = Rest::Drop;
            changed_ = true;
        }
        out = Copy(out, fate.bytes, fate.size);
    }

    char* const in_;
    const std::size_t pieceSize_;
    Phase phase_ = Phase::Header;
    std::size_t blockLeft_ = kFixedBlockSize;
    Rest rest_ = Rest::None;
    char carry_[kCarryRoom] = {};
    std::size_t carried_ = 0;
    std::size_t restartMatched_ = 0;  // bytes of a restarted line that were the restart line's
    bool changed_ = false;
};

}  // namespace

namespace {

// The correction, with the work file opened as soon as the corrected save differs from the
// save, or at once.
CorrectionResult Correct(std::FILE* save, const OpenWork& openWork, SaveBuffers& buffers,
                         std::size_t pieceSize, bool openAtOnce) {
    SaveReader reader(buffers.read, std::max<std::size_t>(pieceSize, 1));
    PageOutput output(buffers.written, reader.mostOfARead(), openWork);
    if (openAtOnce) {
        const CorrectionResult opened = output.Open(save);
        if (opened != CorrectionResult::Corrected) return opened;
    }
    for (;;) {
        const std::size_t got = std::fread(reader.piece(), 1, reader.pieceSize(), save);
        // The end of the save, or a failed read. Only a stream that says it reached its end has
        // been read whole; some C runtimes end a failed read without setting the error flag.
        // Asked now: the work file's first bytes may be read again below.
        const bool last = got < reader.pieceSize();
        const bool whole = last && !std::ferror(save) && std::feof(save);
        if (got > 0) {
            output.GrewTo(reader.Feed(got, output.end()));
            if (reader.changed() && !output.opened()) {
                const CorrectionResult opened = output.Open(save);
                if (opened != CorrectionResult::Corrected) return opened;
            }
            if (!output.PutWholePages()) return CorrectionResult::WriteFailed;
        }
        if (last && !whole) return CorrectionResult::ReadFailed;
        if (last) break;
    }
    output.GrewTo(reader.Finish(output.end()));
    if (reader.changed() && !output.opened()) {
        const CorrectionResult opened = output.Open(save);
        if (opened != CorrectionResult::Corrected) return opened;
    }
    if (!output.PutTheRest()) return CorrectionResult::WriteFailed;
    if (reader.damaged()) return CorrectionResult::Damaged;
    return reader.changed() ? CorrectionResult::Corrected : CorrectionResult::Unchanged;
}

}  // namespace

CorrectionResult CorrectSaveStream(std::FILE* save, const OpenWork& openWork, SaveBuffers& buffers,
                                   std::size_t pieceSize) {
    return Correct(save, openWork, buffers, pieceSize, false);
}

CorrectionResult CorrectSaveStream(std::FILE* save, std::FILE* work, SaveBuffers& buffers,
                                   std::size_t pieceSize) {
    return Correct(save, [work]() { return work; }, buffers, pieceSize, true);
}

CorrectionResult CorrectSaveStream(std::FILE* save, std::FILE* work, std::size_t pieceSize) {
    SaveBuffers buffers;
    return CorrectSaveStream(save, work, buffers, pieceSize);
}
