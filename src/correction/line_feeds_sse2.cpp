/*
 * Marks the line feeds of 64-byte blocks with SSE2, comparing 16 bytes at a time; each
 * comparison's 16-bit byte mask becomes a quarter of the block's mask.
 */
#include <emmintrin.h>

#include "correction/line_feeds.h"

void FindLineFeeds(const char* data, std::size_t blocks, std::uint64_t* masks) {
    const __m128i lineFeed = _mm_set1_epi8('\n');
    for (std::size_t b = 0; b < blocks; ++b, data += 64) {
        const auto found = [&](int i) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i));
            return static_cast<std::uint64_t>(
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed))));
        };
        // Each found is 64 bits wide, so shifts by 32 and 48 keep their bits: bytes 16 to 31 land
        // in bits 16 to 31, and so on.
        masks[b] = found(0) | found(1) << 16 | found(2) << 32 | found(3) << 48;
    }
}
