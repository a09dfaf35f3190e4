// The save filter against what it can at best be: a plain stdio copy of the same bytes through
// the same kind of streams, and memcpy. In memory: the files lie in a RAM-backed folder
// (/dev/shm where there is one), so no disk takes part, and every run is measured in CPU time
// (user and system, from getrusage). The three contenders take turns, each round starting with
// the next, and the medians are compared.
//   stream_bench [MIB [ROUNDS]]    (default: 64 MiB saves, 7 rounds)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "correction/line_engine.h"
#include "correction/save_stream.h"
#include "save_generator.h"
#include "whole_file.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "stream_bench: %s\n", what.c_str());
    std::exit(1);
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Spread {
    double median, low, high;
};

Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

// The files the contenders read and write, in a RAM-backed folder.
struct Files {
    fs::path save, work;
};

// One contender: works from files.save to files.work, or in memory from bytes.
using Contender = std::function<void(const Files& files, const std::string& bytes)>;

void StdioCopy(const Files& files, const std::string&) {
    std::FILE* in = std::fopen(files.save.c_str(), "rb");
    std::FILE* out = std::fopen(files.work.c_str(), "wb");
    if (in == nullptr || out == nullptr) Fail("cannot open the files");
    std::vector<char> piece(kSavePieceSize);
    std::size_t got = 0;
    while ((got = std::fread(piece.data(), 1, piece.size(), in)) > 0) {
        if (std::fwrite(piece.data(), 1, got, out) != got) Fail("the copy cannot write");
    }
    std::fclose(in);
    if (std::fclose(out) != 0) Fail("the copy cannot close");
}

void Filter(const Files& files, const std::string&) {
    std::FILE* in = std::fopen(files.save.c_str(), "rb");
    std::FILE* out = std::fopen(files.work.c_str(), "wb");
    if (in == nullptr || out == nullptr) Fail("cannot open the files");
    if (CorrectSaveStream(in, out) != CorrectionResult::Corrected) Fail("the filter failed");
    std::fclose(in);
    if (std::fclose(out) != 0) Fail("the filter cannot close");
}

void Memcpy(const Files&, const std::string& bytes) {
    static std::vector<char> to;
    to.resize(bytes.size());
    for (std::size_t at = 0; at < bytes.size(); at += kSavePieceSize) {
        std::memcpy(to.data() + at, bytes.data() + at, std::min(kSavePieceSize, bytes.size() - at));
    }
    if (to.back() != bytes.back()) Fail("memcpy lost a byte");
}

// The save's bytes with the room the line engine reads past them, made before the rounds.
std::string engineInput;

// The line engine alone, in memory: the state text's whole lines handed over 64 KiB at a time,
// as the reader does, a line cut by a span's end going with the next.
void Engine(const Files&, const std::string& bytes) {
    static std::vector<char> to;
    to.resize(lineengine::MostOutputOf(bytes.size()));
    const char* line = engineInput.data() + bytes.find('\0') + 1 + 400;
    const char* const end = engineInput.data() + bytes.size();
    char* out = to.data();
    while (line < end) {
        const char* const spanEnd = line + std::min<std::size_t>(kSavePieceSize, end - line);
        const lineengine::Moved moved = lineengine::MoveWholeLines(line, spanEnd, out);
        out = moved.out;
        if (moved.rest == line) break;  // a last line without a line feed
        line = moved.rest;
    }
    if (out == to.data()) Fail("the engine moved nothing");
}

struct Shape {
    const char* name;
    StateLines lines;
    const char* goal;  // the filter's goal against the stdio copy, or nullptr
    double atLeast;
};

fs::path MemoryFolder() {
    const fs::path shm = "/dev/shm";
    const fs::path base = fs::is_directory(shm) ? shm : fs::temp_directory_path();
    std::string pattern = (base / "orvane-stream-XXXXXX").string();
    if (mkdtemp(&pattern[0]) == nullptr) Fail("cannot make a folder in " + base.string());
    return pattern;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    const Shape shapes[] = {
        {"11-byte lines of every kind (LF)", StateLines::Mixed, ">= 0.5", 0.5},
        {"17-byte lines (CR LF), a $lastScriptPointer line in eight", StateLines::Pointer, nullptr, 0},
        {"30-80-byte lines of every kind (LF)", StateLines::Long, ">= 0.9", 0.9},
    };
    const fs::path folder = MemoryFolder();
    const Files files = {folder / "scr000.sav", folder / "scr000.tmp"};
    std::printf("In memory (%s), %zu MiB saves, CPU time (user + system), median of %d rounds "
                "[lowest, highest]:\n"
                "  memcpy      the save's bytes copied in memory, in 64 KiB pieces: the floor\n"
                "  stdio copy  fread and fwrite of 64 KiB pieces, file to file: what the filter "
                "does less its work\n"
                "  filter      CorrectSaveStream, file to file\n"
                "  engine      the filter's line engine alone, in memory\n"
                "A speed is the inverse of a time: \"filter / stdio copy\" is the stdio copy's "
                "time over the filter's.\n",
                folder.parent_path().c_str(), mib, rounds);
    const Contender contenders[] = {Memcpy, StdioCopy, Filter, Engine};
    constexpr int kContenders = 4;
    bool met = true;
    for (const Shape& shape : shapes) {
        SaveShape saveShape;
        saveShape.stateBytes = mib << 20;
        saveShape.lines = shape.lines;
        const std::string bytes = GenerateSave(saveShape);
        if (!wholefile::Write(files.save, bytes)) Fail("cannot write " + files.save.string());
        engineInput = bytes + std::string(lineengine::kRoom, '\0');
        std::vector<double> seconds[kContenders];
        for (int round = 0; round < rounds; ++round) {
            for (int turn = 0; turn < kContenders; ++turn) {
                const int which = (round + turn) % kContenders;
                std::error_code ignored;
                fs::remove(files.work, ignored);
                const double start = CpuSeconds();
                contenders[which](files, bytes);
                seconds[which].push_back(CpuSeconds() - start);
            }
        }
        const Spread memcpyTime = SpreadOf(seconds[0]);
        const Spread copyTime = SpreadOf(seconds[1]);
        const Spread filterTime = SpreadOf(seconds[2]);
        const Spread engineTime = SpreadOf(seconds[3]);
        const double ratio = copyTime.median / filterTime.median;
        std::printf("\n%s:\n", shape.name);
        for (const auto& [name, time] : {std::pair<const char*, Spread>{"memcpy", memcpyTime},
                                         {"stdio copy", copyTime},
                                         {"filter", filterTime},
                                         {"engine", engineTime}}) {
            std::printf("  %-11s %7.1f ms [%.1f, %.1f]  %7.0f MiB/s\n", name, time.median * 1e3,
                        time.low * 1e3, time.high * 1e3,
                        static_cast<double>(bytes.size()) / (1 << 20) / time.median);
        }
        std::printf("  filter / stdio copy: %.2f%s%s\n", ratio,
                    shape.goal != nullptr ? "  (goal " : "",
                    shape.goal != nullptr ? (std::string(shape.goal) +
                                             (ratio >= shape.atLeast ? ": met)" : ": missed)"))
                                                .c_str()
                                          : "");
        std::printf("  filter / memcpy:     %.2f\n", memcpyTime.median / filterTime.median);
        std::printf("  engine / memcpy:     %.2f\n", memcpyTime.median / engineTime.median);
        if (shape.goal != nullptr && ratio < shape.atLeast) met = false;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::printf("\n%s\n", met ? "every goal met" : "a goal is missed");
    return 0;
}
