// Whole runs of the real program over a large installation, against two copies that keep saves
// safe: the least any such tool must do (copy each save to a work file and flush it, give the
// save a second name as its backup, rename the copy over the save, and flush the folder once at
// the end), and the same with a flush of the folder after each backup's link, as the program
// itself once did. Also the peak memory of runs with very large saves.
//   whole_run PROGRAM ratio SHAPE [SAVES [KIB_EACH [ROUNDS]]]   SHAPE: mixed, pointer or long
//   whole_run PROGRAM memory
//   whole_run prepare DIR SAVES KIB_EACH [SHAPE]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "installation_layout.h"
#include "save_generator.h"
#include "terminal_run.h"
#include "texts/texts.h"
#include "whole_file.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "whole_run: %s\n", what.c_str());
    std::exit(1);
}

std::string SlotName(const std::string& dir, int slot, const char* extension) {
    return layout::SlotFile(dir, slot, extension).string();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    if (!wholefile::Write(path, bytes)) Fail("cannot write " + path);
}

// A Wine-style prefix whose registry names dir as the game's folder.
std::string MakeInstallation(const std::string& root) {
    const std::string prefix = root + "/prefix";
    const std::string game = root + "/game";
    mkdir(game.c_str(), 0755);
    if (!layout::WriteWinePrefix(prefix, {layout::GameKey(layout::WindowsPath(game))})) {
        Fail("cannot lay out the Wine prefix " + prefix);
    }
    setenv("WINEPREFIX", prefix.c_str(), 1);
    return game;
}

void RemoveSlotFiles(const std::string& game, int saves) {
    for (int slot = 0; slot < saves; ++slot) {
        for (const char* extension : {"sav", "old", "tmp", "old.tmp", "swp"}) {
            unlink(SlotName(game, slot, extension).c_str());
        }
    }
}

struct Measured {
    double seconds;
    double userSeconds, systemSeconds;
    long peakKiB;
    double cpuSeconds() const { return userSeconds + systemSeconds; }
};

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Runs the program in a pseudo-terminal and answers y, then any key.
Measured RunProgram(const std::string& program) {
    terminal::Options options;
    options.command = {program};
    options.script = {{texts::kPrompt, {"y"}}, {texts::kPressAnyKey, {"k"}}};
    options.settle = options.pause = std::chrono::milliseconds(0);
    options.timeLimit = std::chrono::minutes(30);
    const terminal::Result run = terminal::Run(options);
    if (!run.finished || run.exitStatus != 0 || !run.neverSaid.empty()) {
        Fail("the program failed: " + run.errors);
    }
    return {run.seconds, Seconds(run.usage.ru_utime), Seconds(run.usage.ru_stime),
            run.usage.ru_maxrss};
}

void FlushOrFail(int fd, const std::string& what) {
    if (fsync(fd) != 0) Fail("baseline cannot flush " + what);
}

// The two baselines: what keeping a save safe costs at the least, with one flush a save, and
// the same with a flush of the folder after each backup's link.
enum class Baseline { FileFlushes, FolderFlushEachSave };

const char* BaselineArgument(Baseline baseline) {
    return baseline == Baseline::FileFlushes ? "file-flushes" : "folder-flush-each-save";
}

void FlushingCopy(const std::string& game, int saves, Baseline kind) {
    std::vector<char> buffer(64 * 1024);
    const int dir = open(game.c_str(), O_RDONLY | O_DIRECTORY);
    for (int slot = 0; slot < saves; ++slot) {
        const std::string save = SlotName(game, slot, "sav");
        const std::string work = SlotName(game, slot, "tmp");
        const std::string backup = SlotName(game, slot, "old");
        std::FILE* in = std::fopen(save.c_str(), "rb");
        std::FILE* out = std::fopen(work.c_str(), "wb");
        if (in == nullptr || out == nullptr) Fail("baseline cannot open " + save);
        std::size_t got = 0;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
            if (std::fwrite(buffer.data(), 1, got, out) != got) Fail("baseline cannot write");
        }
        std::fclose(in);
        if (std::fflush(out) != 0) Fail("baseline cannot write " + work);
        FlushOrFail(fileno(out), work);
        if (std::fclose(out) != 0 || link(save.c_str(), backup.c_str()) != 0) {
            Fail("baseline cannot keep " + save);
        }
        if (kind == Baseline::FolderFlushEachSave) FlushOrFail(dir, game);
        if (rename(work.c_str(), save.c_str()) != 0) Fail("baseline cannot replace " + save);
    }
    FlushOrFail(dir, game);
    close(dir);
}

// Runs the baseline as a process of its own, started and waited for as the program is, so that
// both are measured the same way (wait4's times of a fresh process).
Measured RunBaseline(const std::string& game, int saves, Baseline kind) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) Fail("cannot start the baseline");
    if (pid == 0) {
        const std::string count = std::to_string(saves);
        execl("/proc/self/exe", "whole_run", "baseline", game.c_str(), count.c_str(),
              BaselineArgument(kind), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Fail("the baseline failed");
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {seconds, Seconds(usage.ru_utime), Seconds(usage.ru_stime), usage.ru_maxrss};
}

std::string TempRoot() {
    char pattern[] = "/tmp/orvane-whole-run-XXXXXX";
    if (mkdtemp(pattern) == nullptr) Fail("cannot make a temporary directory");
    return pattern;
}

void RemoveTree(const std::string& root) {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

struct Spread {
    double median, low, high;
};

Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

// Lays out a fresh copy of the saves in dir, on the disk before the run that uses it: each run
// meets the same disk, with nothing of another run's still to be written. Both contenders run
// in the game's folder, which the file system keeps in one place of the disk: where a folder
// lies decides how dear its new blocks are, by a fifth and more here.
void LayOut(const std::string& pristine, const std::string& dir, int saves) {
    RemoveSlotFiles(dir, saves);
    for (int slot = 0; slot < saves; ++slot) {
        std::filesystem::copy_file(SlotName(pristine, slot, "sav"), SlotName(dir, slot, "sav"));
    }
    sync();
}

const char* ShapeName(StateLines lines) {
    switch (lines) {
        case StateLines::Mixed: return "11-byte lines of every kind";
        case StateLines::Pointer: return "17-byte CR LF lines, a $lastScriptPointer line in eight";
        case StateLines::Long: return "30-80-byte lines of every kind";
    }
    return "?";
}

bool ShapeOf(const std::string& name, StateLines& lines) {
    if (name == "mixed") lines = StateLines::Mixed;
    else if (name == "pointer") lines = StateLines::Pointer;
    else if (name == "long") lines = StateLines::Long;
    else return false;
    return true;
}

// The saves are made once and kept on disk; each run gets copies of its own.
void MakePristine(const std::string& pristine, int saves, std::size_t kibEach, StateLines lines) {
    mkdir(pristine.c_str(), 0755);
    for (int slot = 0; slot < saves; ++slot) {
        SaveShape shape;
        shape.stateBytes = kibEach << 10;
        shape.seed = static_cast<unsigned>(slot + 1);
        shape.lines = lines;
        WriteFile(SlotName(pristine, slot, "sav"), GenerateSave(shape));
    }
}

struct Ratios {
    std::vector<double> wall, cpu, baselineWall;
};

void PrintRatios(const char* against, int rounds, const Ratios& ratios,
                 const std::vector<double>& programWall) {
    const Spread wall = SpreadOf(ratios.wall);
    const Spread cpu = SpreadOf(ratios.cpu);
    std::printf("  program / %s, median [lowest, highest] of %d rounds: wall %.2f [%.2f, %.2f], "
                "CPU %.2f [%.2f, %.2f]; program %.3f s, baseline %.3f s (medians)\n",
                against, rounds, wall.median, wall.low, wall.high, cpu.median, cpu.low, cpu.high,
                SpreadOf(programWall).median, SpreadOf(ratios.baselineWall).median);
}

int Ratio(const std::string& program, StateLines lines, int saves, std::size_t kibEach,
          int rounds) {
    const std::string root = TempRoot();
    const std::string game = MakeInstallation(root);
    const std::string pristine = root + "/pristine";
    MakePristine(pristine, saves, kibEach, lines);
    std::printf("%d saves of %zu KiB, %s:\n", saves, kibEach, ShapeName(lines));
    const Baseline kinds[] = {Baseline::FileFlushes, Baseline::FolderFlushEachSave};
    Ratios ratios[2];
    std::vector<double> programWall;
    long peakKiB = 0;
    // Round 0 is not counted: the disk's first allocations in a fresh folder and the page
    // cache's first growth fall on whichever runs second in it.
    for (int round = 0; round <= rounds; ++round) {
        Measured baseline[2]{}, run{};
        for (int turn = 0; turn < 3; ++turn) {  // the three take turns to go first
            const int who = (round + turn) % 3;
            LayOut(pristine, game, saves);
            if (who == 2) {
                run = RunProgram(program);
            } else {
                baseline[who] = RunBaseline(game, saves, kinds[who]);
            }
        }
        std::printf("  round %d%s: program %.3f s (CPU %.3f s: user %.3f, system %.3f)",
                    round, round == 0 ? " (not counted)" : "", run.seconds, run.cpuSeconds(),
                    run.userSeconds, run.systemSeconds);
        for (int who = 0; who < 2; ++who) {
            std::printf(", %s %.3f s (CPU %.3f s)", BaselineArgument(kinds[who]),
                        baseline[who].seconds, baseline[who].cpuSeconds());
        }
        std::printf("\n");
        if (round == 0) continue;
        for (int who = 0; who < 2; ++who) {
            ratios[who].wall.push_back(run.seconds / baseline[who].seconds);
            ratios[who].cpu.push_back(run.cpuSeconds() / baseline[who].cpuSeconds());
            ratios[who].baselineWall.push_back(baseline[who].seconds);
        }
        programWall.push_back(run.seconds);
        peakKiB = std::max(peakKiB, run.peakKiB);
    }
    PrintRatios("the copy with one flush a save", rounds, ratios[0], programWall);
    PrintRatios("the copy that also flushes the folder a save", rounds, ratios[1], programWall);
    std::printf("  program's peak RSS %ld KiB\n", peakKiB);
    RemoveTree(root);
    return 0;
}

// A first run and a second over the folder it left, of the program and of another build of it
// (today's, say), taking turns to go first: the second run reads every save and changes none.
int Again(const std::string& program, const std::string& other, StateLines lines, int saves,
          std::size_t kibEach, int rounds) {
    const std::string root = TempRoot();
    const std::string game = MakeInstallation(root);
    const std::string pristine = root + "/pristine";
    MakePristine(pristine, saves, kibEach, lines);
    std::printf("%d saves of %zu KiB, %s: a first run and a second, wall time\n", saves, kibEach,
                ShapeName(lines));
    const std::string programs[] = {program, other};
    std::vector<double> first[2], second[2], cpuFirst[2], cpuSecond[2];
    for (int round = 0; round <= rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const int who = (round + turn) % 2;
            LayOut(pristine, game, saves);
            const Measured once = RunProgram(programs[who]);
            sync();
            const Measured again = RunProgram(programs[who]);
            std::printf("  round %d%s, %s: first %.3f s (CPU %.3f), second %.3f s (CPU %.3f)\n",
                        round, round == 0 ? " (not counted)" : "", who == 0 ? "program" : "other",
                        once.seconds, once.cpuSeconds(), again.seconds, again.cpuSeconds());
            if (round == 0) continue;
            first[who].push_back(once.seconds);
            second[who].push_back(again.seconds);
            cpuFirst[who].push_back(once.cpuSeconds());
            cpuSecond[who].push_back(again.cpuSeconds());
        }
    }
    for (int who = 0; who < 2; ++who) {
        std::vector<double> ratio;
        for (std::size_t i = 0; i < first[who].size(); ++i) {
            ratio.push_back(second[who][i] / first[who][i]);
        }
        const Spread r = SpreadOf(ratio);
        std::printf("  %s: first %.3f s (CPU %.3f), second %.3f s (CPU %.3f), second / first %.3f "
                    "[%.3f, %.3f] (medians of %d rounds)\n",
                    who == 0 ? "program" : "other", SpreadOf(first[who]).median,
                    SpreadOf(cpuFirst[who]).median, SpreadOf(second[who]).median,
                    SpreadOf(cpuSecond[who]).median, r.median, r.low, r.high, rounds);
    }
    std::vector<double> firsts;
    for (std::size_t i = 0; i < first[0].size(); ++i) firsts.push_back(first[0][i] / first[1][i]);
    const Spread f = SpreadOf(firsts);
    std::printf("  first run, program / other: %.3f [%.3f, %.3f]\n", f.median, f.low, f.high);
    RemoveTree(root);
    return 0;
}

int Memory(const std::string& program) {
    {
        const std::string root = TempRoot();
        const std::string game = MakeInstallation(root);
        SaveShape shape;
        shape.stateBytes = 0;
        shape.longLineBytes = 256u << 20;  // one state line of 256 MiB
        WriteFile(SlotName(game, 0, "sav"), GenerateSave(shape));
        sync();
        const Measured run = RunProgram(program);
        std::printf("peak RSS, one save with a 256 MiB state line: %ld KiB (goal < 8192)\n",
                    run.peakKiB);
        RemoveTree(root);
    }
    {
        const std::string root = TempRoot();
        const std::string game = MakeInstallation(root);
        MakePristine(game, 256, 4096, StateLines::Mixed);
        sync();
        const Measured run = RunProgram(program);
        std::printf("peak RSS, 256 saves of 4 MiB: %ld KiB (goal < 8192)\n", run.peakKiB);
        RemoveTree(root);
    }
    return 0;
}

// Leaves an installation behind for profiling the program by hand:
//   whole_run prepare DIR SAVES KIB_EACH [SHAPE]   then   WINEPREFIX=DIR/prefix orvane-savefix
int Prepare(const std::string& root, int saves, std::size_t kibEach, StateLines lines) {
    mkdir(root.c_str(), 0755);
    const std::string game = MakeInstallation(root);
    MakePristine(game, saves, kibEach, lines);
    sync();
    std::printf("%s\n", game.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    StateLines lines = StateLines::Mixed;
    if (argc >= 4 && std::strcmp(argv[2], "ratio") == 0 && ShapeOf(argv[3], lines)) {
        return Ratio(argv[1], lines, argc > 4 ? std::atoi(argv[4]) : 256,
                     argc > 5 ? std::strtoul(argv[5], nullptr, 10) : 4096,
                     argc > 6 ? std::atoi(argv[6]) : 3);
    }
    if (argc >= 5 && std::strcmp(argv[2], "again") == 0 && ShapeOf(argv[4], lines)) {
        return Again(argv[1], argv[3], lines, argc > 5 ? std::atoi(argv[5]) : 256,
                     argc > 6 ? std::strtoul(argv[6], nullptr, 10) : 4096,
                     argc > 7 ? std::atoi(argv[7]) : 3);
    }
    if (argc == 3 && std::strcmp(argv[2], "memory") == 0) return Memory(argv[1]);
    if (argc == 5 && std::strcmp(argv[1], "baseline") == 0) {  // started by RunBaseline
        FlushingCopy(argv[2], std::atoi(argv[3]),
                     std::strcmp(argv[4], BaselineArgument(Baseline::FileFlushes)) == 0
                         ? Baseline::FileFlushes
                         : Baseline::FolderFlushEachSave);
        return 0;
    }
    if ((argc == 5 || (argc == 6 && ShapeOf(argv[5], lines))) &&
        std::strcmp(argv[1], "prepare") == 0) {
        return Prepare(argv[2], std::atoi(argv[3]), std::strtoul(argv[4], nullptr, 10), lines);
    }
    std::fprintf(stderr, "usage: whole_run PROGRAM ratio mixed|pointer|long [SAVES [KIB_EACH "
                         "[ROUNDS]]] | whole_run PROGRAM memory | whole_run prepare DIR SAVES "
                         "KIB_EACH [mixed|pointer|long] | whole_run PROGRAM again OTHER "
                         "mixed|pointer|long [SAVES [KIB_EACH [ROUNDS]]]\n");
    return 2;
}
