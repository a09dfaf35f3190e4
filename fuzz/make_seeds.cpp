// Writes the fuzzer's seed corpus: saves from our generator, small and large (past the
// filter's 64 KiB reads), with LF and CRLF line ends, a long line, and state lines of every
// shape the generator makes (the game's short lines, and lines of 30 to 80 bytes).
#include <cstdio>
#include <string>

#include "save_generator.h"
#include "whole_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    const std::size_t sizes[] = {0, 40, 300, 2000, 70000};
    int made = 0;
    for (std::size_t size : sizes) {
        for (int variant = 0; variant < 8; ++variant) {
            SaveShape shape;
            shape.stateBytes = size;
            shape.seed = static_cast<unsigned>(made + 1);
            shape.crlf = variant % 2 == 1;
            shape.longLineBytes = variant / 2 == 1 ? 300 : 0;
            shape.lines = variant / 2 == 2   ? StateLines::Long
                          : variant / 2 == 3 ? StateLines::Pointer
                                             : StateLines::Mixed;
            const std::string path = std::string(argv[1]) + "/seed" + std::to_string(made++);
            if (!wholefile::Write(path, GenerateSave(shape))) return 1;
        }
    }
    return 0;
}
