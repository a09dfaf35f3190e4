#pragma once
// Finding the line feeds of a save's state text many bytes at a time: the one step of the save
// filter that the processor's vector instructions do best. SSE2 on x86 (which every Windows
// since 8 requires, the 32-bit exe included); plain integer operations elsewhere.
#include <cstddef>
#include <cstdint>

// Sets masks[b] for each of `blocks` blocks of 64 bytes at data: bit i where data[64 * b + i]
// is a line feed. Reads exactly blocks * 64 bytes.
void FindLineFeeds(const char* data, std::size_t blocks, std::uint64_t* masks);

// The same with plain integer operations, a word at a time, on any processor. FindLineFeeds is
// this where the processor has no vector instructions the program may count on.
void FindLineFeedsPlain(const char* data, std::size_t blocks, std::uint64_t* masks);
