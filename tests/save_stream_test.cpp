#include "correction/save_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "corrected_save.h"
#include "save_fixtures.h"
#include "state_text_model.h"
#include "test_files.h"

namespace {

using savefixtures::MakeSave;
using std::string;

using savebytes::Corrected;

// A state text of plain filler and then `line`, which starts at the save's byte `offset`, so
// that it can be put across the filter's reads.
string LineAt(std::size_t offset, const string& line) {
    const std::size_t before = MakeSave("").size();
    const std::size_t filler = offset - before - 1;
    return string(filler, 'f') + "\n" + line;
}

// The same, with the first line of `lines` ending in the save's byte `end - 1`.
string LineEndingAt(std::size_t end, const string& lines) {
    return LineAt(end - (lines.find('\n') + 1), lines);
}

// Piece sizes that put every line of a small save across reads, and the size the program uses.
const std::size_t kPieceSizes[] = {1, 2, 3, 7, 19, 20, 64, kSavePieceSize};

// A literal's bytes, zero bytes included.
template <std::size_t N>
string Bytes(const char (&literal)[N]) {
    return string(literal, N - 1);
}

struct FilterCase {
    const char* name;
    string state;
    string expected;
};

// Lines of every fate whose lengths sit on and around the sizes lines are moved in (stores of
// 32 bytes; or one of 64, one of the last 16 after it, then 64 at a time), after runs of short
// lines that fill whole windows of 4 KiB: each way of moving lines meets lines of every length.
FilterCase AroundTheStores() {
    FilterCase row{"lines of every length around the stores, after windows of short lines", "", ""};
    const auto add = [&row](const string& line, const string& comesTo) {
        row.state += line;
        row.expected += comesTo;
    };
    for (int round = 0; round < 3; ++round) {
        for (int line = 0; line < 2100; ++line) add("s\n", "s\n");
        for (const std::size_t size : {20, 21, 31, 32, 33, 47, 48, 63, 64, 65, 79, 80, 81, 82, 96,
                                       97, 127, 128, 129, 143, 144, 145, 146, 300}) {
            const auto filled = [size](const string& start) {
                return start + string(size - 1 - start.size(), 'x') + "\n";
            };
            add(filled("p"), filled("p"));
            add(filled("$stackPointer\t"), filled("$stackPointer\t"));
            add(filled("$flag"), "");
            add(filled("_w"), "");
            add(filled("$lastScriptPointer\t"), "$lastScriptPointer\t4\n");
        }
    }
    return row;
}

TEST(CorrectSaveStream, FiltersStateLines) {
    const string longName(100000, 'n');
    const std::size_t piece = kSavePieceSize;
    const string longer(piece, '7');  // a line of this and more starts in the piece before
    const FilterCase cases[] = {
        {"known entries kept, position rewound",
         "$scriptFilename\tch03.s\n$stackPointer\t2\n$lastScriptPointer\t1234\n",
         "$scriptFilename\tch03.s\n$stackPointer\t2\n$lastScriptPointer\t4\n"},
        {"other named entries and underscore lines dropped, plain lines kept in order",
         "a\n$flag\t1\n_tmp\t3\nb\n$scriptFilename\tx\n_\n\nc\n",
         "a\nb\n$scriptFilename\tx\n\nc\n"},
        {"carriage returns stay with kept lines; the replacement ends in a lone line feed",
         "$scriptFilename\ta\r\n$lastScriptPointer\t99\r\n\r\nx\r\n$f\r\n",
         "$scriptFilename\ta\r\n$lastScriptPointer\t4\n\r\nx\r\n"},
        {"near-miss names are dropped",
         "$stackPointer 5\n$LastScriptPointer\t9\n$lastScriptPointer\n$scriptFilename\n"
         "$stackPointerX\t1\n$\nkeep\n",
         "keep\n"},
        {"a last kept line without a line feed stays without one", "x\n$stackPointer\t7",
         "x\n$stackPointer\t7"},
        {"a last replaced line without a line feed gains one", "$lastScriptPointer\t12",
         "$lastScriptPointer\t4\n"},
        {"the bare prefix is replaced", "$lastScriptPointer\t", "$lastScriptPointer\t4\n"},
        {"a last line cut inside a known name is dropped", "keep\n$lastScr", "keep\n"},
        {"zero bytes in kept lines are copied",
         Bytes("a\0b\n\0\n$stackPointer\t\0x\n$\0\n"), Bytes("a\0b\n\0\n$stackPointer\t\0x\n")},
        {"an empty state text", "", ""},
        {"a long kept line is kept whole", "$scriptFilename\t" + longName + "\n",
         "$scriptFilename\t" + longName + "\n"},
        {"a long plain line keeps a tail that looks like an entry",
         string(255, 'a') + "_tail\n" + string(254, 'a') + "$flag\t1\n",
         string(255, 'a') + "_tail\n" + string(254, 'a') + "$flag\t1\n"},
        {"a long dropped line leaves no tail",
         "$flag" + string(250, 'b') + "plain tail\n" + "_u" + string(253, 'c') +
             "$lastScriptPointer\t8\nend\n",
         "end\n"},
        {"a long replaced line is replaced whole",
         "$lastScriptPointer\t" + string(300, '9') + "$scriptFilename\t\n",
         "$lastScriptPointer\t4\n"},
        {"an entry across a read boundary is judged whole",
         LineAt(piece - 5, "$lastScriptPointer\t77\nafter\n"),
         LineAt(piece - 5, "$lastScriptPointer\t4\nafter\n")},
        {"a kept line across a read boundary",
         LineAt(piece - 3, "$stackPointer\t3\n"), LineAt(piece - 3, "$stackPointer\t3\n")},
        {"a dropped line across a read boundary",
         LineAt(piece - 1, "$x" + string(70000, 'd') + "\nz\n"), LineAt(piece - 1, "z\n")},
        {"an underscore line across a read boundary is dropped",
         LineAt(piece - 2, "_t" + string(10, 'u') + "\nz\n"), LineAt(piece - 2, "z\n")},
        {"an underscore line whose first byte ends a read is dropped",
         LineAt(piece - 1, "_x\nz\n"), LineAt(piece - 1, "z\n")},
        {"an underscore line that starts a read is dropped", LineAt(piece, "_y\nz\n"),
         LineAt(piece, "z\n")},
        {"a named entry across a read boundary is dropped",
         LineAt(piece - 4, "$flag\t1\nz\n"), LineAt(piece - 4, "z\n")},
        {"a named entry that starts a read is dropped", LineAt(piece, "$flag\t1\nz\n"),
         LineAt(piece, "z\n")},
        {"a near-miss of a known name across a read boundary is dropped",
         LineAt(piece - 8, "$lastScriptPointer 5\nz\n"), LineAt(piece - 8, "z\n")},
        // A line from an earlier read whose line feed is a read's last byte ends there: the
        // line after it is judged on its own.
        {"a kept line whose line feed ends a read",
         LineEndingAt(2 * piece, "$stackPointer\t" + longer + "\n_drop\nkeep\n"),
         LineEndingAt(2 * piece, "$stackPointer\t" + longer + "\nkeep\n")},
        {"a replaced line whose line feed ends a read",
         LineEndingAt(2 * piece, "$lastScriptPointer\t" + longer + "\n$drop\nkeep\n"),
         LineAt(2 * piece - (piece + 20), "$lastScriptPointer\t4\nkeep\n")},
        {"a dropped line whose line feed ends a read",
         LineEndingAt(2 * piece, "$flag" + longer + "\n_drop\nkeep\n"),
         LineAt(2 * piece - (piece + 6), "keep\n")},
        // A save corrected before, or already right, comes out as it went in.
        {"a save corrected before", "$scriptFilename\tch01\n$lastScriptPointer\t4\nplain\n",
         "$scriptFilename\tch01\n$lastScriptPointer\t4\nplain\n"},
        {"the restart line across a read boundary",
         LineAt(piece - 20, "$lastScriptPointer\t4\nz\n"),
         LineAt(piece - 20, "$lastScriptPointer\t4\nz\n")},
        {"the restart line whose line feed ends a read",
         LineEndingAt(2 * piece, "$lastScriptPointer\t4\nkeep\n"),
         LineEndingAt(2 * piece, "$lastScriptPointer\t4\nkeep\n")},
        {"the restart line as the last, with its line feed", "a\n$lastScriptPointer\t4\n",
         "a\n$lastScriptPointer\t4\n"},
        // One byte from the restart line is a change.
        {"position 5, as long as the restart line", "$lastScriptPointer\t5\n",
         "$lastScriptPointer\t4\n"},
        {"position 4 ending in a carriage return and line feed", "$lastScriptPointer\t4\r\n",
         "$lastScriptPointer\t4\n"},
        {"position 44", "$lastScriptPointer\t44\n", "$lastScriptPointer\t4\n"},
        {"position 4 as the last line, without its line feed", "a\n$lastScriptPointer\t4",
         "a\n$lastScriptPointer\t4\n"},
        {"position 4 across a read boundary, then more than the restart line",
         LineAt(piece - 20, "$lastScriptPointer\t4 \nz\n"),
         LineAt(piece - 20, "$lastScriptPointer\t4\nz\n")},
        {"a last line of one dropped byte", "plain\n_", "plain\n"},
        AroundTheStores(),
    };
    // The corrections in pieces share buffers, as a run's saves do: each finds them as the row
    // or the piece size before it left them.
    SaveBuffers lent;
    for (const FilterCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A save the rules leave as it is is told apart, by the filter as it goes.
        const CorrectionResult result =
            row.expected == row.state ? CorrectionResult::Unchanged : CorrectionResult::Corrected;
        const Corrected once = savebytes::Correct(MakeSave(row.state));
        EXPECT_EQ(once.result, result);
        EXPECT_TRUE(once.bytes == MakeSave(row.expected));
        // The plain model of the rules comes to the same bytes.
        string modelled;
        EXPECT_TRUE(statemodel::Corrected(MakeSave(row.state), modelled));
        EXPECT_TRUE(modelled == once.bytes);
        // The game's saves can be corrected again: a second pass changes nothing.
        const Corrected twice = savebytes::Correct(once.bytes);
        EXPECT_EQ(twice.result, CorrectionResult::Unchanged);
        EXPECT_TRUE(twice.bytes == once.bytes);
        for (const std::size_t pieceSize : kPieceSizes) {
            SCOPED_TRACE("read in pieces of " + std::to_string(pieceSize));
            const Corrected inPieces = savebytes::Correct(MakeSave(row.state), lent, pieceSize);
            EXPECT_EQ(inPieces.result, result);
            EXPECT_TRUE(inPieces.bytes == once.bytes);
        }
    }
}

struct LazyCase {
    const char* name;
    string save;
    std::size_t pieceSize;
    bool opens;     // the work stream is asked for
    bool refused;   // and cannot be created
    CorrectionResult expected;
};

// The work stream is asked for only once the corrected save differs from the save; the save's
// bytes before its first change, read when there was no work stream yet, are not lost.
TEST(CorrectSaveStream, OpensTheWorkStreamOnlyForASaveThatChanges) {
    const string corrected = MakeSave("$scriptFilename\tch01\n$lastScriptPointer\t4\n");
    const string plainFirst = MakeSave(string(3 * 4096 + 100, 'p') + "\n$flag\t1\nz\n");
    const LazyCase cases[] = {
        {"a save corrected before", corrected, kSavePieceSize, false, false,
         CorrectionResult::Unchanged},
        {"a save corrected before, read a byte at a time", corrected, 1, false, false,
         CorrectionResult::Unchanged},
        {"a damaged save", "ORVANE SAVE", kSavePieceSize, false, false, CorrectionResult::Damaged},
        {"a change in the first read", MakeSave("$flag\t1\n"), kSavePieceSize, true, false,
         CorrectionResult::Corrected},
        {"a change pages past the first read", plainFirst, 1000, true, false,
         CorrectionResult::Corrected},
        {"a change in the last line, without its line feed", MakeSave("a\n$lastScriptPointer\t4"),
         3, true, false, CorrectionResult::Corrected},
        {"a work stream that cannot be created", MakeSave("$flag\t1\n"), kSavePieceSize, true,
         true, CorrectionResult::CreateFailed},
    };
    for (const LazyCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::FILE* save = std::tmpfile();
        std::FILE* work = std::tmpfile();
        ASSERT_TRUE(save != nullptr && work != nullptr && savebytes::PutBytes(save, row.save));
        int asked = 0;
        SaveBuffers buffers;
        const CorrectionResult result = CorrectSaveStream(
            save,
            [&]() -> std::FILE* {
                ++asked;
                return row.refused ? nullptr : work;
            },
            buffers, row.pieceSize);
        EXPECT_EQ(result, row.expected);
        EXPECT_EQ(asked, row.opens ? 1 : 0);
        const string written = savebytes::TakeBytes(work);
        if (result == CorrectionResult::Corrected) {
            string modelled;
            ASSERT_TRUE(statemodel::Corrected(row.save, modelled));
            EXPECT_TRUE(written == modelled);
        } else {
            EXPECT_EQ(written, "");
        }
        std::fclose(save);
        std::fclose(work);
    }
}

struct DamageCase {
    const char* name;
    string save;
    CorrectionResult expected;
};

TEST(CorrectSaveStream, TellsDamagedSavesApart) {
    const string header = savefixtures::Header();
    const string block = savefixtures::FixedBlock();
    const DamageCase cases[] = {
        {"empty save", "", CorrectionResult::Damaged},
        {"header without its zero byte", "ORVANE SAVE", CorrectionResult::Damaged},
        {"no fixed block", header, CorrectionResult::Damaged},
        {"fixed block one byte short", header + block.substr(0, 399), CorrectionResult::Damaged},
        {"fixed block and no state text", header + block, CorrectionResult::Unchanged},
        {"a lone zero byte header", string(1, '\0') + block + "x\n", CorrectionResult::Unchanged},
    };
    for (const DamageCase& row : cases) {
        SCOPED_TRACE(row.name);
        const Corrected corrected = savebytes::Correct(row.save);
        EXPECT_EQ(corrected.result, row.expected);
        string modelled;
        EXPECT_EQ(statemodel::Corrected(row.save, modelled),
                  row.expected != CorrectionResult::Damaged);
        if (row.expected != CorrectionResult::Damaged) {
            EXPECT_TRUE(corrected.bytes == row.save);
        }
    }
}

struct StreamFailureCase {
    const char* name;
    const char* saveMode;  // a stream opened for writing only cannot be read
    const char* workMode;  // and one opened for reading only cannot be written
    CorrectionResult expected;
};

TEST(CorrectSaveStream, ReportsFailedReadsAndWrites) {
    const StreamFailureCase cases[] = {
        {"save unreadable", "ab", "wb", CorrectionResult::ReadFailed},
        {"work file unwritable", "rb", "rb", CorrectionResult::WriteFailed},
    };
    testfiles::ScopedTempDir dir;
    for (const StreamFailureCase& row : cases) {
        SCOPED_TRACE(row.name);
        testfiles::WriteFile(dir / "in.sav", MakeSave("$stackPointer\t1\n"));
        testfiles::WriteFile(dir / "out.tmp", "");
        std::FILE* in = std::fopen((dir / "in.sav").c_str(), row.saveMode);
        std::FILE* out = std::fopen((dir / "out.tmp").c_str(), row.workMode);
        ASSERT_TRUE(in != nullptr && out != nullptr);
        EXPECT_EQ(CorrectSaveStream(in, out), row.expected);
        std::fclose(in);
        std::fclose(out);
    }
}

}  // namespace
