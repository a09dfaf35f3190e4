// Fuzzes the save filter with arbitrary bytes and checks it against a plain, line-by-line
// model of the rules: header and block unchanged, each state line kept, dropped or replaced
// whole, in order; damaged saves recognised; a second correction changes nothing. Each input
// is also read in small pieces, so that lines cross reads everywhere, not only past 64 KiB.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "corrected_save.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "property violated: %s\n", what);
        std::abort();
    }
}

bool StartsWith(const std::string& line, const char* prefix) {
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// What the corrected save must be, computed the slow and obvious way; false if it is damaged.
bool Model(const std::string& save, std::string& corrected) {
    const std::size_t zero = save.find('\0');
    if (zero == std::string::npos || save.size() < zero + 1 + 400) return false;
    corrected = save.substr(0, zero + 1 + 400);
    for (std::size_t at = zero + 1 + 400; at < save.size();) {
        std::size_t end = save.find('\n', at);
        end = end == std::string::npos ? save.size() : end + 1;
        const std::string line = save.substr(at, end - at);
        at = end;
        if (StartsWith(line, "$lastScriptPointer\t")) {
            corrected += "$lastScriptPointer\t4\n";
        } else if (StartsWith(line, "$scriptFilename\t") || StartsWith(line, "$stackPointer\t") ||
                   (line[0] != '$' && line[0] != '_')) {
            corrected += line;
        }
    }
    return true;
}

// The corrections of one input share buffers, as a run's saves do: each finds them as the one
// before it left them.
CorrectionResult Correct(const std::string& save, std::string& out, SaveBuffers& buffers,
                         std::size_t pieceSize = kSavePieceSize) {
    savebytes::Corrected corrected = savebytes::Correct(save, buffers, pieceSize);
    out = std::move(corrected.bytes);
    return corrected.result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string save(reinterpret_cast<const char*>(data), size);
    std::string expected;
    const bool whole = Model(save, expected);
    SaveBuffers buffers;
    std::string once;
    const CorrectionResult result = Correct(save, once, buffers);
    Check(result == (whole ? CorrectionResult::Corrected : CorrectionResult::Damaged),
          "damaged saves, and only they, are reported damaged");
    if (!whole) return 0;
    Check(once == expected, "the corrected save follows the rules line by line");
    std::string inPieces;
    const std::size_t pieceSize = 1 + size % 61;
    Check(Correct(save, inPieces, buffers, pieceSize) == CorrectionResult::Corrected &&
              inPieces == once,
          "the size of the reads changes nothing");
    std::string twice;
    Check(Correct(once, twice, buffers) == CorrectionResult::Corrected && twice == once,
          "correcting a corrected save changes nothing");
    return 0;
}
