// Fuzzes the save filter with arbitrary bytes and checks it against the plain, line-by-line
// model of the rules (state_text_model.h): header and block unchanged, each state line kept,
// dropped or replaced whole, in order; damaged saves recognised; a save that stays as it is told
// apart; a second correction changes nothing. Each input is also read in small pieces, so that
// lines cross reads everywhere, not only past 64 KiB.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "corrected_save.h"
#include "state_text_model.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "property violated: %s\n", what);
        std::abort();
    }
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
    const bool whole = statemodel::Corrected(save, expected);
    SaveBuffers buffers;
    std::string once;
    const CorrectionResult result = Correct(save, once, buffers);
    Check((result == CorrectionResult::Damaged) == !whole,
          "damaged saves, and only they, are reported damaged");
    if (!whole) return 0;
    Check(once == expected, "the corrected save follows the rules line by line");
    Check((result == CorrectionResult::Unchanged) == (once == save),
          "a save is told unchanged exactly when its corrected form is the save itself");
    std::string inPieces;
    const std::size_t pieceSize = 1 + size % 61;
    Check(Correct(save, inPieces, buffers, pieceSize) == result && inPieces == once,
          "the size of the reads changes nothing");
    std::string twice;
    Check(Correct(once, twice, buffers) == CorrectionResult::Unchanged && twice == once,
          "correcting a corrected save changes nothing, and says so");
    return 0;
}
