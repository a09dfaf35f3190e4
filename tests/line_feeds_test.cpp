// The line feeds of a save found a block at a time, by the processor's vector instructions and
// by the plain way, against a byte-by-byte look.
#include "correction/line_feeds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds the expected masks: one 64-bit word per whole 64-byte block, with bit i % 64 of word i /
// 64 set when byte i is a line feed. A byte 70 that is '\n' sets bit 6 of word 1. Bytes past the
// last whole block are not looked at, since the size is divided down.
std::vector<std::uint64_t> ByteByByte(const std::string& data) {
    std::vector<std::uint64_t> masks(data.size() / 64);
    for (std::size_t i = 0; i < masks.size() * 64; ++i) {
        if (data[i] == '\n') masks[i / 64] |= std::uint64_t{1} << (i % 64);
    }
    return masks;
}

struct LineFeedCase {
    const char* name;
    std::string data;  // whole blocks of 64 bytes
};

// A fixed seed makes each row the same on every run.
std::string Random(std::size_t blocks, int lineFeedOneIn, unsigned seed) {
    std::mt19937 random(seed);
    std::string data(blocks * 64, '\0');
    for (char& c : data) {
        // A non-line-feed byte is drawn at random and may itself be 0x0A, so line feeds come a
        // little more often than one in lineFeedOneIn.
        c = random() % lineFeedOneIn == 0 ? '\n' : static_cast<char>(random() % 256);
    }
    return data;
}

TEST(FindLineFeeds, MarksEveryLineFeedAndNothingElse) {
    // All 256 byte values in order fill exactly four blocks.
    std::string everyByte(256, '\0');
    for (int i = 0; i < 256; ++i) everyByte[i] = static_cast<char>(i);
    const LineFeedCase cases[] = {
        {"no line feed", std::string(128, 'x')},
        {"nothing but line feeds", std::string(128, '\n')},
        {"the first and the last byte of a block", "\n" + std::string(62, 'a') + "\n"},
        {"every byte value once, bytes next to 0x0A and 0x8A among them", everyByte},
        {"short lines", Random(64, 11, 1)},
        {"long lines", Random(64, 60, 2)},
        {"bytes of every value", Random(64, 256, 3)},
    };
    for (const LineFeedCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::size_t blocks = row.data.size() / 64;
        std::vector<std::uint64_t> vector(blocks), plain(blocks);
        // Both functions fill one mask per block and must agree with the byte-by-byte masks.
        FindLineFeeds(row.data.data(), blocks, vector.data());
        FindLineFeedsPlain(row.data.data(), blocks, plain.data());
        EXPECT_EQ(vector, ByteByByte(row.data));
        EXPECT_EQ(plain, ByteByByte(row.data));
    }
}

}  // namespace
