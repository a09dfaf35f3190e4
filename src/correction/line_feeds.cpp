#include "correction/line_feeds.h"

#include <cstring>

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// The 0x80 bit of each byte of word that is a line feed, and no other bit.
std::uint64_t LineFeedBits(std::uint64_t word) {
    const std::uint64_t x = word ^ (kOnes * '\n');
    const std::uint64_t low7 = kOnes * 0x7F;
    return ~(((x & low7) + low7) | x | low7);
}

}  // namespace

void FindLineFeedsPlain(const char* data, std::size_t blocks, std::uint64_t* masks) {
    for (std::size_t b = 0; b < blocks; ++b, data += 64) {
        std::uint64_t mask = 0;
        for (int i = 0; i < 8; ++i) {
            std::uint64_t word;
            std::memcpy(&word, data + 8 * i, sizeof word);
            // The bytes of a little-endian word in order, one bit each: bit j for byte j.
            const std::uint64_t bits = LineFeedBits(word) >> 7;
            mask |= ((bits * 0x0102040810204080ull) >> 56) << (8 * i);
        }
        masks[b] = mask;
    }
}
