#pragma once
// The correction of one save's bytes. This file has no texts and no platform calls, so it
// builds anywhere, fuzzers included.
#include <cstddef>
#include <cstdio>
#include <functional>
#include <vector>

enum class CorrectionResult {
    Corrected,     // the whole save was read and its corrected form written
    Unchanged,     // the whole save was read, and its corrected form is the save itself
    Damaged,      // the save ends before its header's zero byte or inside the fixed block
    ReadFailed,   // reading the save failed part-way
    WriteFailed,   // writing the corrected copy failed part-way (a full disk)
    CreateFailed,  // the work stream could not be opened
};

// How much of the save one read takes.
constexpr std::size_t kSavePieceSize = 64 * 1024;

// The memory a correction works in, about 140 KiB. A run that corrects every slot keeps one and
// lends it to each save in turn: fresh buffers for every save would cost the heap's growth and
// return, and the first touch of their pages, every time. What a correction leaves in it is of
// no use to the next.
struct SaveBuffers {
    std::vector<char> read, written;
};

// Opens the stream the corrected save is written to; nullptr when it cannot be created.
using OpenWork = std::function<std::FILE*()>;

// Copies the open save stream in corrected form to a work stream that openWork opens: the
// header string
// (up to and including its zero byte) and the 400-byte fixed block unchanged, then the state
// text line by line. A line is judged once, by its first bytes:
//   "$lastScriptPointer\t..."                  becomes "$lastScriptPointer\t4\n";
//   "$scriptFilename\t...", "$stackPointer\t..." is kept;
//   any other line beginning with '$' or '_'     is dropped;
//   every other line                             is kept.
// Kept lines are copied byte for byte, whatever their length and bytes. The save is read in
// pieces of pieceSize bytes (tests and the fuzzer choose small ones), and the result never
// depends on it; memory use does not grow with the save. Stops at the first failure; the work
// stream is not closed.
// The work stream is opened only once a byte of the corrected save is known to differ from the
// save's (a line dropped, a script position that was not already the restart line): a save
// corrected before, or already right, is only read, and gives Unchanged. So is a damaged save
// read only. A save's first change is nearly always in its first read; where it is not, the
// bytes before it are read once more, from the save, for the work stream. The save stream must
// be able to seek.
CorrectionResult CorrectSaveStream(std::FILE* save, const OpenWork& openWork, SaveBuffers& buffers,
                                   std::size_t pieceSize = kSavePieceSize);
// The same into an open work stream, written whole whether or not the save changes (Corrected
// or Unchanged tells which).
CorrectionResult CorrectSaveStream(std::FILE* save, std::FILE* work, SaveBuffers& buffers,
                                   std::size_t pieceSize = kSavePieceSize);
// The same, in buffers of its own.
CorrectionResult CorrectSaveStream(std::FILE* save, std::FILE* work,
                                   std::size_t pieceSize = kSavePieceSize);
