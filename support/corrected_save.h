#pragma once
// A save corrected from bytes to bytes, through the same streams the program uses: for the
// tests, the fuzzer and the benchmarks. Inline, so that the fuzzer builds it with its own flags.
#include <cstdio>
#include <string>

#include "correction/save_stream.h"

namespace savebytes {

struct Corrected {
    CorrectionResult result;
    std::string bytes;
};

inline bool PutBytes(std::FILE* stream, const std::string& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() &&
           std::fflush(stream) == 0 && std::fseek(stream, 0, SEEK_SET) == 0;
}

inline std::string TakeBytes(std::FILE* stream) {
    std::string bytes;
    char buffer[64 * 1024];
    std::fseek(stream, 0, SEEK_SET);
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) bytes.append(buffer, got);
    return bytes;
}

// Corrects save, read in pieces of pieceSize bytes, in the given buffers. Anonymous temporary
// files hold both sides.
inline Corrected Correct(const std::string& save, SaveBuffers& buffers,
                         std::size_t pieceSize = kSavePieceSize) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    Corrected corrected{CorrectionResult::ReadFailed, std::string()};
    if (in != nullptr && out != nullptr && PutBytes(in, save)) {
        corrected.result = CorrectSaveStream(in, out, buffers, pieceSize);
        corrected.bytes = TakeBytes(out);
    }
    if (in != nullptr) std::fclose(in);
    if (out != nullptr) std::fclose(out);
    return corrected;
}

// The same in fresh buffers.
inline Corrected Correct(const std::string& save, std::size_t pieceSize = kSavePieceSize) {
    SaveBuffers buffers;
    return Correct(save, buffers, pieceSize);
}

}  // namespace savebytes
