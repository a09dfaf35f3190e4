#include "correction/save_stream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kFixedBlockSize = 400;

constexpr std::string_view kLastScriptPointer = "$lastScriptPointer\t";
constexpr std::string_view kScriptFilename = "$scriptFilename\t";
constexpr std::string_view kStackPointer = "$stackPointer\t";
// A line's fate is known once this many of its first bytes are (or the whole line, if shorter).
constexpr std::size_t kJudgedBytes = kLastScriptPointer.size();
// The game starts a chapter's script at position 4.
constexpr std::string_view kRestartLine = "$lastScriptPointer\t4\n";

// What becomes of a state line.
enum class Fate { Unknown, Keep, Drop, Restart };

// Gathers output and hands it to the work stream in large writes; remembers a failed write.
class Output {
public:
    Output(std::FILE* stream, std::size_t size) : stream_(stream) { buffer_.reserve(size); }

    void Put(const char* data, std::size_t size) {
        if (buffer_.size() + size > buffer_.capacity()) Flush();
        if (size >= buffer_.capacity()) {
            Write(data, size);
        } else {
            buffer_.insert(buffer_.end(), data, data + size);
        }
    }
    void Put(std::string_view text) { Put(text.data(), text.size()); }

    bool Flush() {
        Write(buffer_.data(), buffer_.size());
        buffer_.clear();
        return !failed_;
    }
    bool failed() const { return failed_; }

private:
    void Write(const char* data, std::size_t size) {
        if (!failed_ && size > 0 && std::fwrite(data, 1, size, stream_) != size) failed_ = true;
    }

    std::FILE* stream_;
    std::vector<char> buffer_;
    bool failed_ = false;
};

// The known name a line beginning with '$' may be, told by its next bytes ("$l", "$sc", "$st").
std::string_view KnownNameLike(const char* line, std::size_t size) {
    if (size < 2) return {};
    if (line[1] == 'l') return kLastScriptPointer;
    if (size < 3 || line[1] != 's') return {};
    if (line[2] == 'c') return kScriptFilename;
    if (line[2] == 't') return kStackPointer;
    return {};
}

// Judges a line that begins with '$' by its first bytes, of which `size` are at hand; `whole`
// says whether they are all the bytes that can decide (the line ended, or kJudgedBytes of it
// are here).
Fate JudgeNamed(const char* line, std::size_t size, bool whole) {
    if (size < 3 && !whole) return Fate::Unknown;  // too few bytes to tell the names apart
    const std::string_view known = KnownNameLike(line, size);
    const std::size_t compared = std::min(size, known.size());
    if (known.empty() || std::memcmp(line, known.data(), compared) != 0) return Fate::Drop;
    if (compared < known.size()) return whole ? Fate::Drop : Fate::Unknown;
    return known == kLastScriptPointer ? Fate::Restart : Fate::Keep;
}

// Judges a state line by its first bytes, of which `size` (at least one) are at hand. Most
// lines are told by their first byte alone.
inline Fate Judge(const char* line, std::size_t size, bool whole) {
    if (line[0] == '_') return Fate::Drop;
    if (line[0] != '$') return Fate::Keep;
    return JudgeNamed(line, size, whole);
}

// Walks the save's bytes as they arrive, in pieces of any size.
class SaveFilter {
public:
    explicit SaveFilter(Output& out) : out_(out) {}

    void Feed(const char* data, const char* end) {
        if (phase_ == Phase::Header) data = FeedHeader(data, end);
        if (phase_ == Phase::FixedBlock) data = FeedFixedBlock(data, end);
        if (phase_ == Phase::StateText) FeedStateText(data, end);
    }

    // A last line still unjudged began like a known name and ended too soon: it is dropped.
    CorrectionResult Finish() const {
        return phase_ == Phase::StateText ? CorrectionResult::Corrected : CorrectionResult::Damaged;
    }

private:
    enum class Phase { Header, FixedBlock, StateText };

    const char* FeedHeader(const char* data, const char* end) {
        const void* zero = std::memchr(data, '\0', static_cast<std::size_t>(end - data));
        const char* stop = zero != nullptr ? static_cast<const char*>(zero) + 1 : end;
        out_.Put(data, static_cast<std::size_t>(stop - data));
        if (zero != nullptr) phase_ = Phase::FixedBlock;
        return stop;
    }

    const char* FeedFixedBlock(const char* data, const char* end) {
        const std::size_t taken = std::min(static_cast<std::size_t>(end - data), blockLeft_);
        out_.Put(data, taken);
        blockLeft_ -= taken;
        if (blockLeft_ == 0) phase_ = Phase::StateText;
        return data + taken;
    }

    // One line at a time: its end found with memchr, its fate decided once by its first bytes.
    // Kept lines are handed on together, as a run of the piece's bytes [keepFrom, p). A line
    // may begin in one piece and end in a later one; its first bytes are gathered in head_
    // only when a piece ends among them.
    void FeedStateText(const char* p, const char* const end) {
        const char* keepFrom = p;
        while (p < end) {
            const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            const char* const lineEnd =
                newline != nullptr ? static_cast<const char*>(newline) + 1 : end;
            const std::size_t here = static_cast<std::size_t>(lineEnd - p);
            if (fate_ == Fate::Unknown && head_.empty() &&
                (newline != nullptr || here >= kJudgedBytes)) {
                fate_ = Judge(p, std::min(here, kJudgedBytes), true);
            } else if (fate_ == Fate::Unknown) {
                out_.Put(keepFrom, static_cast<std::size_t>(p - keepFrom));
                const std::size_t taken = std::min(here, kJudgedBytes - head_.size());
                head_.append(p, taken);
                const bool whole =
                    head_.size() == kJudgedBytes || (newline != nullptr && taken == here);
                fate_ = Judge(head_.data(), head_.size(), whole);
                if (fate_ == Fate::Unknown) return;  // the piece ended among the first bytes
                if (fate_ == Fate::Keep) out_.Put(head_);
                head_.clear();
                p += taken;
                keepFrom = p;
            }
            if (fate_ == Fate::Restart) {
                out_.Put(keepFrom, static_cast<std::size_t>(p - keepFrom));
                out_.Put(kRestartLine);
                keepFrom = p;
                fate_ = Fate::Drop;  // the old position and its line end go
            }
            if (fate_ == Fate::Drop) {
                out_.Put(keepFrom, static_cast<std::size_t>(p - keepFrom));
                keepFrom = lineEnd;
            }
            p = lineEnd;
            if (newline != nullptr) fate_ = Fate::Unknown;  // the next line starts here
        }
        out_.Put(keepFrom, static_cast<std::size_t>(end - keepFrom));
    }

    Output& out_;
    Phase phase_ = Phase::Header;
    std::size_t blockLeft_ = kFixedBlockSize;
    Fate fate_ = Fate::Unknown;
    std::string head_;
};

}  // namespace

CorrectionResult CorrectSaveStream(std::FILE* save, std::FILE* work, std::size_t pieceSize) {
    pieceSize = std::max<std::size_t>(pieceSize, 1);
    // Room for several pieces of output, so that the work file is written in few, large writes.
    Output out(work, 8 * pieceSize);
    SaveFilter filter(out);
    std::vector<char> piece(pieceSize);
    std::size_t got = 0;
    while ((got = std::fread(piece.data(), 1, piece.size(), save)) > 0) {
        filter.Feed(piece.data(), piece.data() + got);
        if (out.failed()) return CorrectionResult::WriteFailed;
    }
    // Only a stream that says it reached its end has been read whole; some C runtimes end a
    // failed read without setting the error flag.
    if (std::ferror(save) || !std::feof(save)) return CorrectionResult::ReadFailed;
    const CorrectionResult result = filter.Finish();
    if (!out.Flush()) return CorrectionResult::WriteFailed;
    return result;
}
