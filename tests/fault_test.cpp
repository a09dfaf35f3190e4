// Faults of the disk and of the process while the real program corrects saves: full disks,
// failing reads, flushes, closes, links and renames, a kill at every step, and a power cut.
// Whatever happens, each save is either as it was or wholly corrected, the save as it was is
// in the save or its backup, and running the tool again ends in the normal result.
//
// The same faults are put to the Windows programs under Wine, which does their file work in two
// processes: the program's own reads, writes, flushes, closes and lists folders; the wineserver
// opens, creates, links, renames and deletes, naming files through the prefix's drive link
// (<prefix>/dosdevices/z:/...). Faults of the server are put to a server started for each run
// under strace; a killed server ends the program at its next request. What Wine cannot show
// the way Windows would is named at its row.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "formatted.h"
#include "texts/texts.h"
#include "corrected_save.h"
#include "installation_layout.h"
#include "program_runner.h"
#include "save_fixtures.h"
#include "save_generator.h"
#include "test_files.h"

namespace {

using namespace runner;
using testfiles::Files;

struct SlotFixture {
    int slot;
    std::string original;
    std::string corrected;
};

std::string CorrectedBytes(const std::string& save) {
    const savebytes::Corrected corrected = savebytes::Correct(save);
    EXPECT_EQ(corrected.result, CorrectionResult::Corrected);
    return corrected.bytes;
}

// Slot 0 is small; slot 1 takes several writes to copy, so a fault can strike in its middle.
const std::vector<SlotFixture>& Slots() {
    static const std::vector<SlotFixture> slots = [] {
        std::vector<SlotFixture> made;
        const std::string small = savefixtures::MakeSave(
            "$scriptFilename\tch01\n$lastScriptPointer\t812\n$flag\t1\nplain\n");
        SaveShape shape;
        shape.stateBytes = 3 << 20;  // several of the filter's large writes
        const std::string large = GenerateSave(shape);
        made.push_back({0, small, CorrectedBytes(small)});
        made.push_back({1, large, CorrectedBytes(large)});
        return made;
    }();
    return slots;
}

std::string SlotPath(const fs::path& dir, int slot, const char* extension) {
    return layout::SlotFile(dir, slot, extension).string();
}

// The folder the correction starts in: both saves, and a history file with a backup of an
// earlier correction, which the purge replaces.
Files Populated() {
    Files files = {{"a0.dat", "read"}, {"a0.dat.old", "an earlier correction's"}};
    for (const SlotFixture& slot : Slots()) {
        files[layout::SlotFileName(slot.slot, "sav")] = slot.original;
    }
    return files;
}

// The folder a second correction starts in: slot 0 corrected by the first, its backup the save
// as it was, which the second must keep; slot 1 written anew by the game since, its backup the
// first run's, which gives way to it; the history the game wrote since, beside the first run's.
Files PopulatedForASecondRun() {
    Files files = Populated();
    files[layout::SlotFileName(0, "sav")] = Slots()[0].corrected;
    files[layout::SlotFileName(0, "old")] = Slots()[0].original;
    files[layout::SlotFileName(1, "old")] = "the first run's backup of slot 1";
    return files;
}

// The folder the restore program starts in: each save corrected, its backup the save as it
// was; the read history one file set aside by the correction, and one the game wrote since
// beside the one set aside.
Files PopulatedCorrected() {
    Files files = {{"a0.dat.old", "read"}, {"r0.dat", "written since"}, {"r0.dat.old", "set aside"}};
    for (const SlotFixture& slot : Slots()) {
        files[layout::SlotFileName(slot.slot, "sav")] = slot.corrected;
        files[layout::SlotFileName(slot.slot, "old")] = slot.original;
    }
    return files;
}

bool Exists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// The names a history file's versions may have: its own, its backup's and its third name.
std::vector<std::string> HistoryPlaces(const std::string& history) {
    return {history, history + ".old", history + ".swp"};
}

// True if one of the history file's names holds bytes.
bool HistoryKept(const fs::path& dir, const std::string& history, const std::string& bytes) {
    for (const std::string& name : HistoryPlaces(history)) {
        if (Exists((dir / name).string()) && testfiles::ReadFile(dir / name) == bytes) return true;
    }
    return false;
}

// The correction's promise to the player, checked at any moment of a run.
void ExpectSavesSafe(const fs::path& dir) {
    for (const SlotFixture& slot : Slots()) {
        SCOPED_TRACE("slot " + std::to_string(slot.slot));
        const std::string save = SlotPath(dir, slot.slot, "sav");
        ASSERT_TRUE(Exists(save)) << "the save is gone";
        const std::string bytes = testfiles::ReadFile(save);
        EXPECT_TRUE(bytes == slot.original || bytes == slot.corrected)
            << "the save holds neither its own nor its corrected bytes (" << bytes.size() << ")";
        EXPECT_TRUE(bytes == slot.original ||
                    testfiles::ReadFile(SlotPath(dir, slot.slot, "old")) == slot.original)
            << "the save as it was is nowhere";
    }
    EXPECT_TRUE(HistoryKept(dir, "a0.dat", "read")) << "the read history is nowhere";
}

// Runs the tool, or the program named, answering y and then any key.
Finished RunTool(const std::vector<std::string>& wrapper, const std::string& program = "") {
    RunOptions options;
    options.program = program;
    options.wrapper = wrapper;
    // The closing request forgets keys typed before it is shown: its key comes after it.
    options.script = Answering("y");
    options.pause = std::chrono::milliseconds(0);
    return RunProgram(options);
}

bool CompletedNormally(const Finished& run) {
    const std::string end = Said(texts::kPressAnyKey) + Said(texts::kLineEnd);
    return run.finished && run.exitStatus == 0 && run.output.size() >= end.size() &&
           run.output.compare(run.output.size() - end.size(), end.size(), end) == 0;
}

// Work files and the program's own temporary files (orvXXXX.tmp, from a removal stopped
// part-way) in the folder.
std::vector<std::string> Leftovers(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".tmp") == 0) {
            names.push_back(name);
        }
    }
    return names;
}

// Running the tool again after any fault: every save corrected, its backup the save as it was
// before it was corrected (a save already corrected keeps its backup), no work file and no
// temporary file of the program's own left.
void ExpectNormalRerun(const fs::path& dir) {
    const Finished run = RunTool({});
    EXPECT_TRUE(CompletedNormally(run)) << Describe(run);
    for (const SlotFixture& slot : Slots()) {
        SCOPED_TRACE("after a second run, slot " + std::to_string(slot.slot));
        EXPECT_TRUE(testfiles::ReadFile(SlotPath(dir, slot.slot, "sav")) == slot.corrected);
        EXPECT_TRUE(testfiles::ReadFile(SlotPath(dir, slot.slot, "old")) == slot.original);
        for (const char* extension : {"tmp", "old.tmp"}) {
            EXPECT_FALSE(Exists(SlotPath(dir, slot.slot, extension)));
        }
    }
    EXPECT_FALSE(Exists((dir / "a0.dat").string())) << "the history is still in the game's sight";
    EXPECT_EQ(testfiles::ReadFile(dir / "a0.dat.old"), "read");
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>());
}

// The restore program's promise at any moment of a run: each slot's two versions are on disk,
// as the save, the backup or the slot's third name, and the save's name holds one of them
// whole; every history version is under one of its names.
void ExpectBothKept(const fs::path& dir) {
    for (const SlotFixture& slot : Slots()) {
        SCOPED_TRACE("slot " + std::to_string(slot.slot));
        const std::string save = testfiles::ReadFile(SlotPath(dir, slot.slot, "sav"));
        ASSERT_TRUE(Exists(SlotPath(dir, slot.slot, "sav"))) << "the save is gone";
        EXPECT_TRUE(save == slot.original || save == slot.corrected)
            << "the save holds neither version whole (" << save.size() << " bytes)";
        bool original = false, corrected = false;
        for (const char* extension : {"sav", "old", "swp"}) {
            const std::string path = SlotPath(dir, slot.slot, extension);
            if (!Exists(path)) continue;
            const std::string bytes = testfiles::ReadFile(path);
            original = original || bytes == slot.original;
            corrected = corrected || bytes == slot.corrected;
        }
        EXPECT_TRUE(original) << "the save as it was before the correction is nowhere";
        EXPECT_TRUE(corrected) << "the corrected save is nowhere";
    }
    EXPECT_TRUE(HistoryKept(dir, "a0.dat", "read")) << "the history set aside is nowhere";
    EXPECT_TRUE(HistoryKept(dir, "r0.dat", "written since")) << "the new history is nowhere";
    EXPECT_TRUE(HistoryKept(dir, "r0.dat", "set aside")) << "the history set aside is nowhere";
}

// Run again after a fault: it ends normally, and each slot is a save and its backup, one
// version each, with no third name, work file or file of the program's own left.
void ExpectNormalRestoreRerun(const fs::path& dir) {
    const Finished run = RunTool({}, RestoreProgramPath());
    EXPECT_TRUE(CompletedNormally(run)) << Describe(run);
    for (const SlotFixture& slot : Slots()) {
        SCOPED_TRACE("after a second run, slot " + std::to_string(slot.slot));
        const std::string save = testfiles::ReadFile(SlotPath(dir, slot.slot, "sav"));
        const std::string backup = testfiles::ReadFile(SlotPath(dir, slot.slot, "old"));
        EXPECT_TRUE((save == slot.original && backup == slot.corrected) ||
                    (save == slot.corrected && backup == slot.original))
            << Describe(run);
        EXPECT_FALSE(Exists(SlotPath(dir, slot.slot, "swp")));
    }
    // Each history name a file and its backup again, or one of the two alone.
    const auto contents = [&](const char* name) {
        return Exists((dir / name).string()) ? testfiles::ReadFile(dir / name) : "(none)";
    };
    const std::pair<std::string, std::string> a0 = {contents("a0.dat"), contents("a0.dat.old")};
    const std::pair<std::string, std::string> r0 = {contents("r0.dat"), contents("r0.dat.old")};
    EXPECT_TRUE(a0 == std::make_pair(std::string("read"), std::string("(none)")) ||
                a0 == std::make_pair(std::string("(none)"), std::string("read")));
    EXPECT_TRUE(r0 == std::make_pair(std::string("written since"), std::string("set aside")) ||
                r0 == std::make_pair(std::string("set aside"), std::string("written since")));
    for (const char* third : {"a0.dat.swp", "r0.dat.swp"}) EXPECT_FALSE(Exists((dir / third).string()));
    EXPECT_EQ(Leftovers(dir), std::vector<std::string>());
}

// What each text that tells of a problem says before the file's name.
std::vector<std::string> ProblemOpenings() {
    std::vector<std::string> openings;
    for (const char* text : {texts::kCannotCreate, texts::kSaveDamaged, texts::kCannotWrite,
                             texts::kCannotRead, texts::kCannotReplace, texts::kCannotDelete}) {
        const std::string said = Said(text);
        openings.push_back(said.substr(0, said.find("%s")));
    }
    return openings;
}

// True if the run told of a problem, in any of the texts that do.
bool ToldAProblem(const Finished& run) {
    for (const std::string& opening : ProblemOpenings()) {
        if (run.output.find(opening) != std::string::npos) return true;
    }
    return false;
}

// The promise after a failure the program meets: it ends normally; a save that was not
// corrected, and a history file that stays, are named in a text that tells of a problem; so
// 完了しました without any such text means every save was corrected and the history is gone.
// Gives whether a problem was told.
bool ExpectEveryProblemTold(const fs::path& dir, const Finished& run) {
    EXPECT_TRUE(CompletedNormally(run)) << Describe(run);
    const bool told = ToldAProblem(run);
    const auto named = [&](const std::string& name) {
        return run.output.find(PathSaid(dir, name)) != std::string::npos;
    };
    for (const SlotFixture& slot : Slots()) {
        if (testfiles::ReadFile(SlotPath(dir, slot.slot, "sav")) == slot.corrected) continue;
        const std::string save = layout::SlotFileName(slot.slot, "sav");
        EXPECT_TRUE(told && (named(save) || named(layout::SlotFileName(slot.slot, "tmp"))))
            << save << " was not corrected, and no text says so:\n" << run.output;
    }
    if (Exists((dir / "a0.dat").string())) {
        EXPECT_TRUE(told && named("a0.dat"))
            << "a0.dat stays, and no text says so:\n" << run.output;
    }
    return told;
}

bool CommandWorks(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The fault rows put their faults with strace: where it cannot trace, they cannot run.
#define ORVANE_REQUIRE_STRACE()                                                       \
    do {                                                                              \
        if (!CommandWorks("strace -o /dev/null true")) {                              \
            ORVANE_CANNOT_RUN("strace cannot trace here");                            \
        }                                                                             \
    } while (0)

std::vector<std::string> Strace(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"strace", "-f", "-qq", "-o", "/dev/null"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// strace's -P for each file, as the program's process and (under Wine) the wineserver name it.
std::vector<std::string> TracePaths(const std::vector<fs::path>& files) {
    std::vector<std::string> arguments;
    for (const fs::path& file : files) {
        arguments.insert(arguments.end(), {"-P", file.string()});
        if (UnderWine()) {
            const fs::path drive = fs::path(Variable("WINEPREFIX")) / "dosdevices" / "z:";
            arguments.insert(arguments.end(), {"-P", (drive / file.relative_path()).string()});
        }
    }
    return arguments;
}

// Every name of the game folder that a run touches: the folder, both slots' four files, the
// history files' four. (strace's -P matches a rename or a link by its first name only: a
// removal's rename, from a temporary name, is not among the calls it picks.)
std::vector<fs::path> GameNames(const fs::path& dir) {
    std::vector<fs::path> names = {dir};
    for (const char* history : {"a0.dat", "r0.dat"}) {
        for (const char* suffix : {"", ".old", ".swp", ".tmp"}) {
            names.push_back(dir / (std::string(history) + suffix));
        }
    }
    for (const SlotFixture& slot : Slots()) {
        for (const char* extension : {"sav", "tmp", "old", "swp", "old.tmp"}) {
            names.push_back(SlotPath(dir, slot.slot, extension));
        }
    }
    return names;
}

// Which process a fault strikes: the program's own, or under Wine the wineserver.
enum class Side { Program, Server };

const char* SideName(Side side) { return side == Side::Program ? "program" : "wineserver"; }

// Calls that open, create, link, rename and delete: the program's own natively, the
// wineserver's under Wine.
Side FileSystemSide() { return UnderWine() ? Side::Server : Side::Program; }

// Under Wine, the kept wineserver traced for one run by strace with these arguments: attached
// before the run, detached after it. A server started under strace for the run would start the
// prefix's service processes while traced, 5 s a run instead of 0.2. Each run has a tracer of
// its own all the same: strace counts a call's Nth from its attaching, and a kill it puts ends
// the server (the next run starts another).
class TracedServer {
public:
    explicit TracedServer(const std::vector<std::string>& straceArguments) {
        WineEnvironment::KeepServerWarm();
        server_ = WineEnvironment::ServerId();
        std::vector<std::string> command = Strace(straceArguments);
        command.insert(command.end(), {"-p", std::to_string(server_)});
        tracer_ = StartQuietly(command);
        // Calls made before strace holds the server would go uncounted.
        for (int waited = 0; waited < 1000 && TracerOf(server_) != tracer_; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(TracerOf(server_), tracer_) << "strace did not attach to the wineserver";
    }
    ~TracedServer() {
        if (tracer_ <= 0) return;  // kill(-1) would strike every process
        kill(tracer_, SIGINT);     // strace lets the server go on, untraced
        waitpid(tracer_, nullptr, 0);
    }
    TracedServer(const TracedServer&) = delete;
    TracedServer& operator=(const TracedServer&) = delete;

private:
    // The process tracing process id, from its status; -1 when there is none.
    static pid_t TracerOf(pid_t id) {
        std::istringstream status(testfiles::ReadFile("/proc/" + std::to_string(id) + "/status"));
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("TracerPid:", 0) == 0) {
                const pid_t tracer = static_cast<pid_t>(std::atoi(line.c_str() + 10));
                return tracer > 0 ? tracer : -1;
            }
        }
        return -1;
    }

    pid_t server_ = -1;
    pid_t tracer_ = -1;
};

// Runs the tool with a fault put to the side's process: `fault` (strace's inject= without the
// calls) at the calls named, when they touch one of the files. (strace 6.1 under --seccomp-bpf,
// which would stop only at those calls, delivers no injected signal and misses renames matched
// by path: every call stops the process.)
// With refuseLinks, every hard link is refused as well, as by a volume without them (FAT,
// exFAT), by whichever process makes links.
Finished RunFaulted(Side side, const std::vector<fs::path>& files, const std::string& calls,
                    const std::string& fault, const std::string& program = "",
                    bool refuseLinks = false) {
    std::vector<std::string> arguments = TracePaths(files);
    std::vector<std::string> refusal = arguments;
    const std::string links = "link,linkat";
    refusal.insert(refusal.end(),
                   {"-e", "trace=" + links, "-e", "inject=" + links + ":error=EPERM"});
    const bool sameTracer = refuseLinks && side == FileSystemSide();
    arguments.insert(arguments.end(), {"-e", "trace=" + calls + (sameTracer ? "," + links : ""),
                                       "-e", "inject=" + calls + ":" + fault});
    if (sameTracer) arguments.insert(arguments.end(), {"-e", "inject=" + links + ":error=EPERM"});
    // Under Wine the links are the wineserver's: the server, traced for the run, refuses them.
    std::optional<TracedServer> server;
    if (side == Side::Server) {
        server.emplace(arguments);
    } else if (refuseLinks && UnderWine()) {
        server.emplace(refusal);
    }
    return RunTool(side == Side::Program ? Strace(arguments) : std::vector<std::string>(), program);
}

// How many times the run makes `call` on `path`.
int CountCalls(const std::string& call, const std::string& pathOf) {
    GameFolder installation(Populated());
    testfiles::ScopedTempDir scratch;
    const std::string trace = scratch / "trace";
    std::vector<std::string> command = {"strace", "-f", "-qq", "-o", trace, "-e", "trace=" + call};
    for (const std::string& path : TracePaths({SlotPath(installation.dir(), 1, pathOf.c_str())})) {
        command.push_back(path);
    }
    RunTool(command);
    const std::string traced = testfiles::ReadFile(trace);
    int count = 0;
    for (std::size_t at = traced.find(call + "("); at != std::string::npos;
         at = traced.find(call + "(", at + 1)) {
        ++count;
    }
    return count;
}

int FailuresSoFar() {
    return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// How the run before a power cut ends: normally, or killed at the Nth call of a kind that
// touches the game's names (natively the program's own; under Wine a rename is the
// wineserver's).
struct Stopped {
    const char* calls = nullptr;  // strace's names of the calls; nullptr: the run ends normally
    int when = 0;
    bool natively = false;      // a call only the native build makes: the folder's flush
    bool fileSystem = false;    // a call of the file system's side (see FileSystemSide)
};

constexpr char kRenames[] = "rename,renameat,renameat2";

Stopped AtRename(int when) { return {kRenames, when, false, true}; }
// Natively only: Windows has no call that flushes a folder.
Stopped AtFolderFlush(int when) { return {"fsync,fdatasync", when, true, false}; }

struct PowerCutCase {
    const char* name;
    const char* mountOptions;
    std::chrono::seconds cutAfter;  // from the end of the run to the moment the image is copied
    // Every save as the finished run leaves it after the cut; else only what the program
    // promises at every moment.
    bool allDone;
    Stopped stopped = {};
};

// A program the fault suite is put to: the folder it starts in, what it promises at every
// moment of a run and after the run that follows, and its own rows.
struct FaultedProgram {
    const char* name;  // in the tests' names
    bool restore;      // the restore program; else the correction
    Files (*before)();
    void (*expectKept)(const fs::path& dir);   // at any moment of a run
    void (*expectRerun)(const fs::path& dir);  // a run after a fault: it puts all in order
    std::string SlotFixture::*finished;        // a save, once the run is done
    int leastKillPoints;                       // a kill sweep that strikes fewer missed calls
    void (*putFailures)();                     // its failures (see below)
    std::vector<PowerCutCase> (*powerCuts)();
    // On a disk that keeps only what was flushed: the names whose versions must each stay
    // under one of their names, and the history's names, each holding none or a whole version.
    std::vector<std::string> kept, histories;

    std::string path() const { return restore ? RestoreProgramPath() : ProgramPath(); }
};

// The program under test, as the figures name it.
std::string ProgramName(const std::string& program) {
    return program + (UnderWine() ? " under " + WineLoader() : std::string());
}

// A row's program, as a failure names it.
void PrintTo(const FaultedProgram& program, std::ostream* out) { *out << program.name; }

// Every test of a program under faults starts from a run without faults that completes:
// without one, each faulty run would only wait out its time limit, hundreds of times over in
// the kill sweep.
class ProgramFaults : public testing::TestWithParam<FaultedProgram> {
protected:
    void SetUp() override {
        const std::string program = GetParam().path();
        if (program.empty() || !fs::exists(program)) ORVANE_CANNOT_RUN("no program at " + program);
        GameFolder installation(GetParam().before());
        const Finished run = RunTool({}, program);
        ASSERT_TRUE(CompletedNormally(run)) << "a run without faults does not complete:\n"
                                            << Describe(run);
    }
};

// The same fixture, for the rows of the correction alone: of a first run, and of both runs.
class CorrectionFaults : public ProgramFaults {};
class BackupFaults : public ProgramFaults {};


struct CallKind {
    const char* name;
    const char* calls;  // strace's names for them
    Side side;
};

// Every kind of call that touches the game folder or a slot file, by the process that makes it.
std::vector<CallKind> CallKinds() {
    std::vector<CallKind> kinds = {
        {"open", "openat,open", FileSystemSide()},
        {"read", "read,pread64", Side::Program},
        {"write", "write,pwrite64", Side::Program},
        {"flush", "fsync,fdatasync,syncfs", Side::Program},
        {"close", "close", Side::Program},
        {"link", "link,linkat", FileSystemSide()},
        {"rename", "rename,renameat,renameat2", FileSystemSide()},
        {"delete", "unlink,unlinkat", FileSystemSide()},
        {"listing", "getdents64", Side::Program},
    };
    if (UnderWine()) kinds.push_back({"close", "close", Side::Server});
    return kinds;
}

// The calls to kill at: every one with ORVANE_FAULTS_FULL=1 (tools/faults.sh), natively
// always; under Wine otherwise a sample that reaches the first calls of each kind and spreads
// out after them, to keep CI's time.
bool FullSweep() { return !UnderWine() || Variable("ORVANE_FAULTS_FULL") == "1"; }

int NextKillPoint(int n) {
    if (FullSweep() || n < 3) return n + 1;
    return n + n / 2;  // 1, 2, 3, 4, 6, 9, 13, 19, 28, ...
}

// Past this many calls of one kind, a run is taken not to end.
constexpr int kSweepLimit = 5000;

struct Sweep {
    int points = 0;      // kills that struck the run
    int violations = 0;  // of them, those after which a check failed
};

// Kills the program, or under Wine the wineserver, at the Nth call of each kind on the game's
// files, for every N the run reaches (or a sample of them), in a folder holding `before`;
// `check` looks at the folder after each kill. Prints the figures.
Sweep KillSweep(const Files& before, const std::string& program,
                const std::function<void(const fs::path& dir)>& check, const std::string& label,
                bool refuseLinks = false) {
    Sweep total;
    for (const CallKind& kind : CallKinds()) {
        Sweep sweep;
        const auto start = std::chrono::steady_clock::now();
        // Under Wine a run reads the folder, and closes it, for each name it looks for that is
        // not there: a few hundred calls of those kinds.
        for (int n = 1; n < kSweepLimit; n = NextKillPoint(n)) {
            SCOPED_TRACE(std::string(kind.name) + " of the " + SideName(kind.side) + " #" +
                         std::to_string(n));
            GameFolder installation(before);
            const Finished run = RunFaulted(kind.side, GameNames(installation.dir()), kind.calls,
                                            "signal=KILL:when=" + std::to_string(n), program,
                                            refuseLinks);
            if (CompletedNormally(run)) break;  // the run never reached that call
            EXPECT_LT(NextKillPoint(n), kSweepLimit) << "the sweep does not end";
            ++sweep.points;
            const int failuresBefore = FailuresSoFar();
            check(installation.dir());
            if (FailuresSoFar() != failuresBefore) ++sweep.violations;
        }
        std::printf("kill sweep, %s of the %s: %d kill points, %d with a violation (%.0f s)\n",
                    kind.name, SideName(kind.side), sweep.points, sweep.violations,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                        .count());
        total.points += sweep.points;
        total.violations += sweep.violations;
    }
    std::printf("kill sweep (%s, %s%s): %d kill points, %d with a violation\n", label.c_str(),
                ProgramName(program).c_str(), FullSweep() ? "" : ", a sample", total.points,
                total.violations);
    return total;
}

// Checks the folder after each kill and after running the program again.
TEST_P(ProgramFaults, KillAtEveryStepLosesNothing) {
    ORVANE_REQUIRE_STRACE();
    const FaultedProgram& program = GetParam();
    const Sweep sweep = KillSweep(program.before(), program.path(), [&](const fs::path& dir) {
        program.expectKept(dir);
        program.expectRerun(dir);
    }, program.name);
    EXPECT_GT(sweep.points, program.leastKillPoints);
}

// Where the volume has no hard links, the backup is a copy, written under a work name and given
// the backup's name whole: killed at any step, the backup's name holds a whole version, the
// earlier backup or the save as it was, never a part of one.
TEST_P(BackupFaults, KilledWithoutHardLinksTheBackupIsWhole) {
    ORVANE_REQUIRE_STRACE();
    const FaultedProgram& program = GetParam();
    // Under Wine every kill point here costs two traced processes: the exe is put to the second
    // run's folder alone, where an earlier backup is there to lose and slot 0 stays as it is.
    if (UnderWine() && program.before != PopulatedForASecondRun) return;
    const Files before = program.before();
    const std::string backup = layout::SlotFileName(1, "old");
    const Sweep sweep = KillSweep(before, program.path(), [&](const fs::path& dir) {
        program.expectKept(dir);
        const std::string path = (dir / backup).string();
        if (Exists(path)) {
            const std::string bytes = testfiles::ReadFile(path);
            EXPECT_TRUE(bytes == Slots()[1].original ||
                        (before.count(backup) > 0 && bytes == before.at(backup)))
                << backup << " holds no whole version (" << bytes.size() << " bytes)";
        }
        program.expectRerun(dir);
    }, std::string(program.name) + " without hard links", true);
    EXPECT_GT(sweep.points, program.leastKillPoints);
}

// Failures the program meets, each put to whichever process makes the call: none may cost a
// save or a version, and each must be told unless it was overcome.
TEST_P(ProgramFaults, EveryFailureIsToldAndLosesNothing) {
    ORVANE_REQUIRE_STRACE();
    GetParam().putFailures();
}

enum class SlotOutcome { Corrected, AsItWas };

// What a failure must come to.
struct FailureOutcome {
    SlotOutcome slot0;
    SlotOutcome slot1;
    // The text that names the struck file, and that file in the game folder; nullptr: the player
    // is told of no problem (the fault was overcome, or it killed the program: see `killed`).
    const char* told;
    const char* named;
    bool killed = false;  // the fault ends the program; the next run must make everything right
};

// How a failure row goes under Wine: as natively, to another outcome, or not at all.
struct WineRow {
    bool runs = true;
    std::optional<FailureOutcome> otherwise = std::nullopt;
};
WineRow Otherwise(const FailureOutcome& outcome) { return {true, outcome}; }
const WineRow kNotUnderWine = {false};

// How a failure is put to the program: strace's inject= at the side's calls that touch the
// files named, or a wrapper of the program's own (a file-size limit).
struct FailureCase {
    const char* name;
    Side side;
    const char* calls;               // strace's names of the calls that fail
    std::string fault;               // how, as strace's inject= says it
    std::vector<std::string> files;  // the names in the game folder it strikes; none: any
    FailureOutcome outcome;
    WineRow underWine = {};
    std::vector<std::string> wrapper = {};  // before the program instead of strace
    bool natively = true;  // false: a call only the exe makes (a file's own flush)
};

std::vector<std::string> FileSizeLimit(bool ignoreSignal) {
    return {"bash", "-c",
            std::string("ulimit -f 100; ") + (ignoreSignal ? "trap '' XFSZ; " : "") +
                "exec \"$@\"",
            "bash"};
}

// The correction's failures: each must cost no save, end as its row says on each build, and be
// told in the text its row names. Under Wine the access denied of a link stands for a volume
// without hard links (Wine says so for FAT), and a refused open, rename or delete for Windows
// refusing a file held by another program.
void PutFailuresToTheCorrectionIn(Files (*populated)(), const char* label) {
    const Files before = populated();
    const int writes = CountCalls("write", "tmp");
    ASSERT_GE(writes, 3) << "slot 1 must take several writes for a fault in its middle";
    const auto when = [](int n) { return ":when=" + std::to_string(n); };
    const SlotOutcome corrected = SlotOutcome::Corrected;
    const SlotOutcome asItWas = SlotOutcome::AsItWas;
    const FailureOutcome notWritten = {corrected, asItWas, texts::kCannotWrite, "scr001.tmp"};
    const FailureOutcome notRead = {corrected, asItWas, texts::kCannotRead, "scr001.sav"};
    const FailureOutcome notReplaced = {corrected, asItWas, texts::kCannotReplace, "scr001.sav"};
    const FailureOutcome copiedBackup = {corrected, corrected, nullptr, nullptr};
    const FailureCase cases[] = {
        {"disk full at the first write", Side::Program, "write,pwrite64", "error=ENOSPC" + when(1),
         {"scr001.tmp"}, notWritten},
        {"disk full at a middle write", Side::Program, "write,pwrite64",
         "error=ENOSPC" + when(writes / 2 + 1), {"scr001.tmp"}, notWritten},
        {"disk full at the last write", Side::Program, "write,pwrite64",
         "error=ENOSPC" + when(writes), {"scr001.tmp"}, notWritten},
        // Natively one flush of the file system puts every work file's and backup's bytes on
        // the disk; on Windows each file has its own.
        {"the file system's flush fails", Side::Program, "syncfs", "error=EIO", {},
         {asItWas, asItWas, texts::kCannotWrite, "scr001.tmp"}, kNotUnderWine},
        {"the work file's flush fails", Side::Program, "fsync,fdatasync", "error=EIO",
         {"scr001.tmp"}, notWritten, {}, {}, false},
        {"the backup's flush fails", Side::Program, "fsync,fdatasync", "error=EIO",
         {"scr001.old.tmp"}, notReplaced, {}, {}, false},
        // Wine's CloseHandle tells nothing of the file system's close.
        {"the work file's close fails", Side::Program, "close", "error=EIO", {"scr001.tmp"},
         notWritten, kNotUnderWine},
        {"reading the save fails", Side::Program, "read,pread64", "error=EIO" + when(2),
         {"scr001.sav"}, notRead},
        {"the save cannot be opened", FileSystemSide(), "openat,open", "error=EACCES",
         {"scr001.sav"}, notRead},
        {"the work file cannot be created", FileSystemSide(), "openat,open", "error=EACCES",
         {"scr001.tmp"}, {corrected, asItWas, texts::kCannotCreate, "scr001.tmp"}},
        // strace's -P matches a rename or a link by its first name only.
        {"no hard links: the backup is a copy", FileSystemSide(), "link,linkat", "error=EPERM",
         {"scr001.sav"}, copiedBackup},
        // Windows takes a refused hard link for a volume without them, and copies the backup.
        {"the backup cannot be linked", FileSystemSide(), "link,linkat", "error=EACCES",
         {"scr001.sav"}, notReplaced, Otherwise(copiedBackup)},
        {"the save cannot be replaced", FileSystemSide(), kRenames, "error=EACCES",
         {"scr001.tmp"}, notReplaced},
        {"a history file cannot be set aside", FileSystemSide(), kRenames, "error=EACCES",
         {"a0.dat"}, {corrected, corrected, texts::kCannotDelete, "a0.dat"}},
        {"every rename fails", FileSystemSide(), kRenames, "error=EACCES", {},
         {asItWas, asItWas, texts::kCannotReplace, "scr001.sav"}},
        {"file-size limit, its signal ignored", Side::Program, "", "", {}, notWritten,
         kNotUnderWine, FileSizeLimit(true)},
        // Killed before any save took its new name: every save as it was.
        {"file-size limit, its signal kills mid-copy", Side::Program, "", "", {},
         {asItWas, asItWas, nullptr, nullptr, true}, kNotUnderWine, FileSizeLimit(false)},
    };
    int violations = 0;
    int put = 0;
    for (const FailureCase& row : cases) {
        if (UnderWine() ? !row.underWine.runs : !row.natively) continue;
        const FailureOutcome& expected =
            UnderWine() && row.underWine.otherwise ? *row.underWine.otherwise : row.outcome;
        const int failuresBefore = FailuresSoFar();
        ++put;
        SCOPED_TRACE(std::string(row.name) + ", in the " + SideName(row.side));
        GameFolder installation(before);
        const fs::path& dir = installation.dir();
        std::vector<fs::path> struck;
        for (const std::string& name : row.files) struck.push_back(dir / name);
        const Finished run = row.wrapper.empty()
                                 ? RunFaulted(row.side, struck, row.calls, row.fault)
                                 : RunTool(row.wrapper);
        ExpectSavesSafe(dir);
        for (const int slot : {0, 1}) {
            const SlotFixture& fixture = Slots()[slot];
            // A save corrected before the run stays so, whatever fails.
            const bool correctedBefore =
                before.at(layout::SlotFileName(slot, "sav")) == fixture.corrected;
            const SlotOutcome outcome =
                correctedBefore ? corrected : slot == 0 ? expected.slot0 : expected.slot1;
            EXPECT_TRUE(testfiles::ReadFile(SlotPath(dir, slot, "sav")) ==
                        (outcome == corrected ? fixture.corrected : fixture.original))
                << "slot " << slot << " is not " << (outcome == corrected ? "corrected" : "as it was");
        }
        if (!expected.killed) {
            EXPECT_EQ(ExpectEveryProblemTold(dir, run), expected.told != nullptr)
                << "whether a problem was told:\n" << run.output;
        }
        if (expected.told != nullptr) {
            EXPECT_NE(run.output.find(Said(FormatText(expected.told,
                                                      PathSaid(dir, expected.named).c_str()))),
                      std::string::npos)
                << run.output;
            EXPECT_FALSE(Exists(SlotPath(dir, 1, "tmp"))) << "a failed copy is left behind";
        }
        const std::string backup1 = layout::SlotFileName(1, "old");
        if (expected.slot1 == asItWas && !expected.killed) {
            // A backup name still linked to a save that stays in use would be no backup; an
            // earlier backup stays, or went only to the save's own second name, taken away again.
            EXPECT_TRUE(!Exists((dir / backup1).string()) ||
                        (before.count(backup1) > 0 &&
                         testfiles::ReadFile(dir / backup1) == before.at(backup1)))
                << "a backup of a save left as it was";
        } else if (expected.slot1 == corrected) {
            struct stat save, backup;
            ASSERT_EQ(stat(SlotPath(dir, 1, "sav").c_str(), &save), 0);
            ASSERT_EQ(stat(SlotPath(dir, 1, "old").c_str(), &backup), 0);
            EXPECT_NE(save.st_ino, backup.st_ino);
            EXPECT_EQ(testfiles::ReadFile(SlotPath(dir, 1, "old")), Slots()[1].original);
        }
        ExpectNormalRerun(dir);
        if (FailuresSoFar() != failuresBefore) ++violations;
    }
    std::printf("faults put to %s (%s): %d injected failures, %d with a violation\n",
                ProgramName(ProgramPath()).c_str(), label, put, violations);
}

void PutFailuresToTheCorrection() { PutFailuresToTheCorrectionIn(Populated, "a first run"); }
void PutFailuresToASecondCorrection() {
    PutFailuresToTheCorrectionIn(PopulatedForASecondRun, "a second run");
}

struct FlushCase {
    const char* name;
    // Natively only: the folder's flush, for which Windows has no call, and the file system's;
    // under Wine only: a file's own flush.
    enum { Both, Natively, UnderWine } where;
    const char* calls;    // strace's names of the flush
    std::string flushed;  // the name whose first flush fails, in the game folder ("": the folder)
    std::vector<int> asItWas;  // the slots left as they were, each told; the others corrected
    const char* told;          // the text that names each of them
    const char* named;         // the file it names, "%03d" for the slot's number
};

// A flush that fails leaves the saves it was to make safe as they were, and says so. Natively
// the folder's first flush puts every backup's name on the disk: without it, a power cut could
// lose the backup of a save already replaced, so no save is replaced; and one flush of the file
// system puts every work file's bytes there. On Windows, where no call puts a folder's names
// on the disk, the work file's flush stands for them.
TEST_P(CorrectionFaults, AFailedFlushLeavesItsSavesAsTheyWere) {
    ORVANE_REQUIRE_STRACE();
    const FlushCase cases[] = {
        {"the folder's flush after the backups' names", FlushCase::Natively, "fsync,fdatasync", "",
         {0, 1}, texts::kCannotReplace, "scr%03d.sav"},
        {"the file system's flush", FlushCase::Natively, "syncfs", "", {0, 1}, texts::kCannotWrite,
         "scr%03d.tmp"},
        {"the first work file's flush", FlushCase::UnderWine, "fsync,fdatasync", "scr000.tmp", {0},
         texts::kCannotWrite, "scr%03d.tmp"},
    };
    for (const FlushCase& row : cases) {
        if (row.where == (UnderWine() ? FlushCase::Natively : FlushCase::UnderWine)) continue;
        SCOPED_TRACE(row.name);
        GameFolder installation(Populated());
        const fs::path& dir = installation.dir();
        const Finished run = RunFaulted(Side::Program, {row.flushed.empty() ? dir : dir / row.flushed},
                                        row.calls, "error=EIO:when=1");
        EXPECT_TRUE(CompletedNormally(run)) << Describe(run);
        for (const SlotFixture& slot : Slots()) {
            SCOPED_TRACE("slot " + std::to_string(slot.slot));
            const bool leftAsItWas = std::find(row.asItWas.begin(), row.asItWas.end(), slot.slot) !=
                                     row.asItWas.end();
            EXPECT_TRUE(testfiles::ReadFile(SlotPath(dir, slot.slot, "sav")) ==
                        (leftAsItWas ? slot.original : slot.corrected));
            if (!leftAsItWas) continue;
            EXPECT_FALSE(Exists(SlotPath(dir, slot.slot, "old"))) << "a backup of a save left as it was";
            char named[16];
            std::snprintf(named, sizeof named, row.named, slot.slot);
            EXPECT_NE(run.output.find(Said(FormatText(row.told, PathSaid(dir, named).c_str()))),
                      std::string::npos)
                << run.output;
        }
        ExpectNormalRerun(dir);
    }
}

bool SameFileNatively(const std::string& one, const std::string& other) {
    struct stat a, b;
    return stat(one.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// A run killed after a save's backup took the backup's name and before the corrected save took
// the save's leaves the backup as the save's second name. The game then writes the save in
// place: the next run of either program takes that name away first, so that no backup is ever
// the save's second name, and the restore never swaps two names of one file.
TEST_P(CorrectionFaults, ASecondNameLeftByAKillIsTakenAwayBeforeTheGameCanChangeIt) {
    ORVANE_REQUIRE_STRACE();
    const std::string written =
        savefixtures::MakeSave("$scriptFilename\tch09\n$lastScriptPointer\t77\n$flag\t2\n");
    const std::string writtenCorrected = CorrectedBytes(written);
    int points = 0, secondNames = 0, violations = 0;
    for (const char* kind : {"link,linkat", "fsync,fdatasync,syncfs", kRenames}) {
        const Side side = std::string(kind).find("fsync") == 0 ? Side::Program : FileSystemSide();
        for (int n = 1; n < 50; ++n) {
            bool completed = false;
            for (const bool restore : {false, true}) {
                SCOPED_TRACE(std::string("killed at ") + kind + " #" + std::to_string(n) +
                             ", then the " + (restore ? "restore program" : "correction"));
                const int failuresBefore = FailuresSoFar();
                GameFolder installation(Populated());
                const fs::path& dir = installation.dir();
                const Finished killed = RunFaulted(side, GameNames(dir), kind,
                                                   "signal=KILL:when=" + std::to_string(n));
                completed = CompletedNormally(killed);
                if (completed) break;
                ++points;
                const std::string save = SlotPath(dir, 1, "sav"), backup = SlotPath(dir, 1, "old");
                if (!restore && SameFileNatively(save, backup)) ++secondNames;
                // The game writes slot 1 in place, as it does.
                std::FILE* inPlace = std::fopen(save.c_str(), "r+b");
                ASSERT_NE(inPlace, nullptr);
                ASSERT_EQ(std::fwrite(written.data(), 1, written.size(), inPlace), written.size());
                ASSERT_EQ(ftruncate(fileno(inPlace), static_cast<off_t>(written.size())), 0);
                ASSERT_EQ(std::fclose(inPlace), 0);
                const Finished run = RunTool({}, restore ? RestoreProgramPath() : ProgramPath());
                EXPECT_TRUE(CompletedNormally(run)) << Describe(run);
                EXPECT_FALSE(SameFileNatively(save, backup))
                    << "the backup is the save's second name";
                EXPECT_FALSE(Exists(SlotPath(dir, 1, "swp"))) << "a third name is left";
                const std::string after = testfiles::ReadFile(save);
                if (restore) {
                    // The game's save is the save; the backup, if any, another version.
                    if (Exists(backup)) {
                        EXPECT_TRUE(testfiles::ReadFile(backup) != written || after != written)
                            << "both names hold the game's new save";
                    }
                    EXPECT_TRUE(after == written ||
                                (Exists(backup) && testfiles::ReadFile(backup) == written))
                        << "the game's new save is nowhere";
                } else {
                    // The game's new save corrected, and kept as it was as the backup.
                    EXPECT_TRUE(after == writtenCorrected);
                    EXPECT_TRUE(testfiles::ReadFile(backup) == written);
                }
                if (FailuresSoFar() != failuresBefore) ++violations;
            }
            if (completed) break;
        }
    }
    std::printf("kill, then the game writes in place (%s): %d kill points, %d left a second name, "
                "%d with a violation\n",
                ProgramName(ProgramPath()).c_str(), points, secondNames, violations);
    EXPECT_GT(secondNames, 0) << "no kill point left the backup as the save's second name";
}

// A second run over saves that are all corrected already changes nothing in the game's folder:
// no file is created or opened for writing, written, flushed, linked, renamed or removed, by the
// program or (under Wine) the wineserver. It only reads, and says what it says the first time.
TEST_P(CorrectionFaults, ASecondRunOverCorrectedSavesChangesNothing) {
    ORVANE_REQUIRE_STRACE();
    Files files;
    std::string said;
    for (int slot = 0; slot < 256; ++slot) {
        files[layout::SlotFileName(slot, "sav")] = Slots()[0].corrected;
        files[layout::SlotFileName(slot, "old")] = Slots()[0].original;
        said += SaidSlot(slot);
    }
    GameFolder installation(files);
    const fs::path& dir = installation.dir();
    testfiles::ScopedTempDir scratch;
    const std::string programTrace = scratch / "program", serverTrace = scratch / "server";
    const std::string calls = "open,openat,creat,link,linkat,rename,renameat,renameat2,unlink,"
                              "unlinkat,fsync,fdatasync,syncfs,write,pwrite64";
    Finished run;
    {
        std::optional<TracedServer> server;
        if (UnderWine()) {
            server.emplace(
                std::vector<std::string>{"-y", "-o", serverTrace, "-e", "trace=" + calls});
        }
        run = RunTool({"strace", "-f", "-qq", "-y", "-o", programTrace, "-e", "trace=" + calls});
    }
    EXPECT_TRUE(CompletedNormally(run)) << Describe(run);
    EXPECT_NE(run.output.find(said), std::string::npos)
        << "every slot is told, as in the first run";
    int changes = 0;
    for (const std::string& trace : {programTrace, serverTrace}) {
        if (!Exists(trace)) continue;
        std::istringstream lines(testfiles::ReadFile(trace));
        for (std::string line; std::getline(lines, line);) {
            if (line.find(dir.string()) == std::string::npos) continue;
            // strace -f writes "PID call(arguments) = result"; a call another thread
            // interrupted comes in two lines, "PID call(arguments <unfinished ...>" and
            // "PID <... call resumed>rest) = result"; signals and exits name no call.
            std::string call, arguments;
            const std::size_t resumed = line.find(" resumed>");
            const std::size_t lead = line.find("<... ");
            const std::size_t open = line.find('(');
            if (lead != std::string::npos && resumed != std::string::npos && lead < resumed) {
                call = line.substr(lead + 5, resumed - lead - 5);
                arguments = line.substr(resumed);
            } else if (open != std::string::npos) {
                const std::size_t space = line.rfind(' ', open);
                const std::size_t from = space == std::string::npos ? 0 : space + 1;
                call = line.substr(from, open - from);
                arguments = line.substr(open);
            } else {
                continue;
            }
            const bool opensToWrite = call.rfind("open", 0) == 0 &&
                                      (arguments.find("O_WRONLY") != std::string::npos ||
                                       arguments.find("O_RDWR") != std::string::npos ||
                                       arguments.find("O_CREAT") != std::string::npos ||
                                       arguments.find("O_TRUNC") != std::string::npos);
            const bool other = call.rfind("open", 0) != 0;
            if (opensToWrite || other) {
                ++changes;
                ADD_FAILURE() << "a second run changes the folder: " << line;
            }
        }
    }
    std::printf("a second run over 256 corrected saves (%s): %d calls that change the game's "
                "folder\n",
                ProgramName(ProgramPath()).c_str(), changes);
    EXPECT_EQ(testfiles::DirectoryContents(dir), files);
}

// Natively a FIFO or device named like a save is never opened: an open could block for ever,
// or make a device act. Shown by the calls the program makes, not only by its result.
TEST_P(CorrectionFaults, AFifoNamedLikeASaveIsNeverOpened) {
    if (UnderWine()) return;  // Wine opens it, and the program finds a pipe: no save
    ORVANE_REQUIRE_STRACE();
    GameFolder installation(Populated());
    const fs::path& dir = installation.dir();
    ASSERT_EQ(mkfifo(SlotPath(dir, 5, "sav").c_str(), 0644), 0);
    testfiles::ScopedTempDir scratch;
    const std::string trace = scratch / "trace";
    const Finished run = RunTool({"strace", "-f", "-qq", "-o", trace, "-P", SlotPath(dir, 5, "sav"),
                                  "-e", "trace=open,openat,openat2"});
    EXPECT_TRUE(CompletedNormally(run)) << Describe(run);
    EXPECT_EQ(testfiles::ReadFile(trace), "") << "the FIFO was opened";
}

bool CanMount() { return geteuid() == 0 && CommandWorks("mount --version"); }

// A small file system of its own, unmounted when the test ends.
class Mounted {
public:
    Mounted(const std::string& type, const std::string& options, const std::string& source)
        : mounted_(mount(source.c_str(), point_.path().c_str(), type.c_str(), 0,
                         options.c_str()) == 0) {}
    ~Mounted() {
        if (mounted_) umount2(point_.path().c_str(), MNT_DETACH);
    }
    bool ok() const { return mounted_; }
    const fs::path& path() const { return point_.path(); }

private:
    testfiles::ScopedTempDir point_;
    bool mounted_;
};

TEST_P(CorrectionFaults, ARealFullDiskLeavesTheSaveAsItWas) {
    if (!CanMount()) ORVANE_CANNOT_RUN("needs root to mount a small tmpfs");
    Mounted disk("tmpfs", "size=64k", "tmpfs");
    if (!disk.ok()) ORVANE_CANNOT_RUN("cannot mount tmpfs here");
    SaveShape shape;
    shape.stateBytes = 54 * 1024;  // the save fits, the save and its corrected copy do not
    const std::string save = GenerateSave(shape);
    GameFolder installation({{"scr004.sav", save}}, disk.path());
    const Finished run = RunTool({});
    EXPECT_TRUE(CompletedNormally(run));
    EXPECT_NE(run.output.find(Said(FormatText(texts::kCannotWrite,
                                              PathSaid(disk.path(), "scr004.tmp").c_str()))),
              std::string::npos)
        << Describe(run);
    EXPECT_TRUE(testfiles::ReadFile(disk.path() / "scr004.sav") == save);
    EXPECT_FALSE(Exists(SlotPath(disk.path(), 4, "tmp")));
    EXPECT_FALSE(Exists(SlotPath(disk.path(), 4, "old")));
}


// A power cut after a run: a small ext4 file system mounted with mountOptions gets the files
// `before` and puts them on the disk (the player's saves were there long before), the program
// runs, or is killed where `stopped` says, and cutAfter later the image is copied while still
// mounted, before the kernel writes its cached data back. `check` looks at the game folder a
// restart finds in the copy, registered again.
void AfterAPowerCut(const PowerCutCase& row, const Files& before, const std::string& program,
                    const std::function<void(const fs::path& dir)>& check) {
    testfiles::ScopedTempDir images;
    const std::string image = images / "disk.img";
    const std::string copy = images / "copy.img";
    ASSERT_TRUE(CommandWorks("truncate -s 16M " + image + " && mkfs.ext4 -q " + image));
    testfiles::ScopedTempDir point;
    if (!CommandWorks(std::string("mount -o loop,") + row.mountOptions + " " + image + " " +
                      point.path().string())) {
        ORVANE_CANNOT_RUN("cannot mount a loop device here");
    }
    {
        GameFolder installation(before, point.path());
        ASSERT_TRUE(CommandWorks("sync -f " + point.path().string()));
        if (row.stopped.calls == nullptr) {
            EXPECT_TRUE(CompletedNormally(RunTool({}, program)));
        } else {
            const Finished run = RunFaulted(row.stopped.fileSystem ? FileSystemSide() : Side::Program,
                                            GameNames(point.path()), row.stopped.calls,
                                            "signal=KILL:when=" + std::to_string(row.stopped.when),
                                            program);
            EXPECT_FALSE(CompletedNormally(run)) << "the run never reached the call";
        }
        std::this_thread::sleep_for(row.cutAfter);
        EXPECT_TRUE(CommandWorks("cp --sparse=always " + image + " " + copy));
    }
    CommandWorks("umount " + point.path().string());
    testfiles::ScopedTempDir restarted;
    ASSERT_TRUE(CommandWorks("mount -o loop " + copy + " " + restarted.path().string()));
    {
        Installation installation(restarted.path());
        installation.Register(true);
        check(installation.dir());
    }
    CommandWorks("umount " + restarted.path().string());
}

// commit=60 writes nothing to the journal unless the program flushes: a cut right after the run
// keeps only what the program put on the disk itself.
constexpr char kFlushedOnly[] = "noauto_da_alloc,commit=60";

// The correction's power cuts: every corrected save must be there after a cut right after the
// run, put on the disk by the program's own flushes; a cut at each step between the flushes
// costs no save. `changing` saves change in the run: the history's rename, the flush of their
// work files' and backups' bytes (natively one of the file system), each backup's rename, the
// folder's flush, then the saves' renames, then the folder's.
std::vector<PowerCutCase> CorrectionPowerCutsOver(int changing) {
    const std::chrono::seconds now(0);
    std::vector<PowerCutCase> cuts = {
        // commit=1 writes the metadata (the renames) to the journal within a second, while
        // delayed allocation keeps unflushed file data in memory far longer.
        {"unflushed data, renames journaled at once", "noauto_da_alloc,commit=1",
         std::chrono::seconds(3), true},
        // Windows gives a program no call that puts a folder's names on the disk: there, and so
        // for the exe under Wine, the saves may come back as they were, whole.
        {"nothing journaled but what the program flushes", kFlushedOnly, now, !UnderWine()},
        {"killed at the history's rename", kFlushedOnly, now, false, AtRename(1)},
        {"killed after the data flushes, at the first backup's rename", kFlushedOnly, now, false,
         AtRename(2)},
        {"killed at the file system's flush, after the work files were written", kFlushedOnly, now,
         false, {"syncfs", 1, true, false}},
        {"killed after the backups' renames, at the folder's flush", kFlushedOnly, now, false,
         AtFolderFlush(1)},
        {"killed after the backups' folder flush, at the first save's rename", kFlushedOnly, now,
         false, AtRename(2 + changing)},
    };
    if (changing > 1) {
        cuts.push_back({"killed in the middle of the backups' renames", kFlushedOnly, now, false,
                        AtRename(3)});
        cuts.push_back({"killed in the middle of the saves' renames", kFlushedOnly, now, false,
                        AtRename(3 + changing)});
    }
    return cuts;
}
std::vector<PowerCutCase> CorrectionPowerCuts() { return CorrectionPowerCutsOver(2); }
std::vector<PowerCutCase> SecondCorrectionPowerCuts() { return CorrectionPowerCutsOver(1); }

// The restore program's: a cut right after it, or at each step between its flushes. The third
// names, the folder's flush; the backups' renames (the saves' two, then the history's two),
// the flush; the third names' renames (the saves' two, then the history's), the flush.
std::vector<PowerCutCase> RestorePowerCuts() {
    const std::chrono::seconds now(0);
    return {
        {"after the run", kFlushedOnly, now, false},
        {"killed at the third names' bytes' flush", kFlushedOnly, now, false,
         {"syncfs", 1, true, false}},
        {"killed at the third names' folder flush", kFlushedOnly, now, false, AtFolderFlush(1)},
        {"killed after the third names' flush, at the first rename", kFlushedOnly, now, false,
         AtRename(1)},
        {"killed in the middle of the backups' renames", kFlushedOnly, now, false, AtRename(2)},
        {"killed in the middle of the history's renames", kFlushedOnly, now, false, AtRename(4)},
        {"killed after the saves' folder flush, at the first third name's rename", kFlushedOnly,
         now, false, AtRename(5)},
        {"killed in the middle of the third names' renames", kFlushedOnly, now, false,
         AtRename(6)},
        {"killed at the history's third name's rename", kFlushedOnly, now, false, AtRename(7)},
    };
}

// What a restart finds after a power cut holds every save the program promises at any moment,
// every save as the run left it where the row says the run's work is all on the disk, and the
// next run ends as usual.
TEST_P(ProgramFaults, APowerCutLosesNothing) {
    if (!CanMount() || !CommandWorks("mkfs.ext4 -V")) ORVANE_CANNOT_RUN("needs root and mkfs.ext4");
    const FaultedProgram& program = GetParam();
    for (const PowerCutCase& row : program.powerCuts()) {
        if (row.stopped.natively && UnderWine()) continue;
        SCOPED_TRACE(row.name);
        AfterAPowerCut(row, program.before(), program.path(), [&](const fs::path& dir) {
            program.expectKept(dir);
            for (const SlotFixture& slot : Slots()) {
                if (!row.allDone) break;
                EXPECT_TRUE(testfiles::ReadFile(SlotPath(dir, slot.slot, "sav")) ==
                            slot.*program.finished)
                    << "slot " << slot.slot << ": the finished save did not reach the disk";
            }
            program.expectRerun(dir);
        });
    }
}

// A disk that keeps of a folder only what the program flushed, and of the rest any part: after
// a power cut it may show the folder as at its last flush with any of the changes made since
// (each link, rename or removal whole), not necessarily in their order; a file's bytes are
// there only once the file was flushed. ext4 journals a folder's changes in their order and
// cannot show this; a file system is not bound to, and a program that keeps saves safe must not
// need it. The program's calls are replayed from strace's record of them (-y names each
// descriptor's file), and every folder a cut after each call could leave is checked.
class FlushedOnlyDisk {
public:
    // The folder's files before the run, each on the disk but the saves: the game may have
    // written one moments before, and its bytes may be in memory still.
    explicit FlushedOnlyDisk(const fs::path& dir) : dir_(dir.lexically_normal()) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            const bool save = name.size() == 10 && name.compare(name.size() - 4, 4, ".sav") == 0;
            flushed_[name] = now_[name] = NewVersion(!save);
            before_[name] = now_[name];
        }
    }

    // The version of name before the run; 0 if it had none.
    int Before(const std::string& name) const {
        const auto found = before_.find(name);
        return found == before_.end() ? 0 : found->second;
    }

    // Replays one line of strace -f -y's record of a call that succeeded.
    void Replay(const std::string& line) {
        const std::size_t open = line.find('(');
        const std::size_t result = line.rfind(") = ");
        if (open == std::string::npos || result == std::string::npos ||
            line.compare(result + 4, 2, "-1") == 0) {
            return;
        }
        const std::string call = line.substr(line.rfind(' ', open) + 1, open - line.rfind(' ', open) - 1);
        const std::vector<std::string> names = QuotedNames(line.substr(open, result - open));
        if (call == "syncfs") {
            // The whole file system: every file's bytes, and the folder's names.
            for (const auto& [name, version] : now_) {
                onDisk_[static_cast<std::size_t>(version)] = true;
            }
            for (const Change& change : pending_) Apply(change, flushed_);
            pending_.clear();
        } else if (call == "fsync" || call == "fdatasync") {
            const std::size_t from = line.find('<', open), to = line.find('>', open);
            if (from == std::string::npos || to == std::string::npos) return;
            const fs::path flushed = fs::path(line.substr(from + 1, to - from - 1)).lexically_normal();
            if (flushed == dir_) {
                for (const Change& change : pending_) Apply(change, flushed_);
                pending_.clear();
            } else if (flushed.parent_path() == dir_ && now_.count(flushed.filename().string())) {
                onDisk_[static_cast<std::size_t>(now_[flushed.filename().string()])] = true;
            }
        } else if ((call == "openat" || call == "open") && line.find("O_CREAT") != std::string::npos &&
                   names.size() == 1 && InFolder(names[0]) && !now_.count(Name(names[0]))) {
            Record({{Name(names[0]), NewVersion(false)}});
        } else if ((call == "link" || call == "linkat") && names.size() == 2 && InFolder(names[1])) {
            Record({{Name(names[1]), InFolder(names[0]) ? now_[Name(names[0])] : 0}});
        } else if ((call.rfind("rename", 0) == 0) && names.size() == 2 && InFolder(names[1])) {
            const int moved = InFolder(names[0]) ? now_[Name(names[0])] : 0;
            Record({{Name(names[0]), 0}, {Name(names[1]), moved}});
        } else if ((call == "unlink" || call == "unlinkat") && names.size() == 1 && InFolder(names[0])) {
            Record({{Name(names[0]), 0}});
        }
    }

    // Every folder a power cut now could leave: the one last flushed, with each part of the
    // changes since. `check` gives false to stop.
    void EachFolderACutMayLeave(
        const std::function<bool(const std::map<std::string, int>&)>& check) const {
        ASSERT_LT(pending_.size(), 20u) << "too many changes between two flushes to try each part";
        for (unsigned part = 0; part < (1u << pending_.size()); ++part) {
            std::map<std::string, int> folder = flushed_;
            for (std::size_t i = 0; i < pending_.size(); ++i) {
                if ((part >> i) & 1u) Apply(pending_[i], folder);
            }
            if (!check(folder)) return;
        }
    }

    // True if version's bytes are on the disk.
    bool OnDisk(int version) const { return onDisk_[static_cast<std::size_t>(version)]; }

private:
    using Change = std::vector<std::pair<std::string, int>>;  // names and their new versions

    static void Apply(const Change& change, std::map<std::string, int>& folder) {
        for (const auto& [name, version] : change) {
            if (version == 0) {
                folder.erase(name);
            } else {
                folder[name] = version;
            }
        }
    }
    void Record(const Change& change) {
        // The program's own view goes on from now_; the disk's waits for the next flush.
        for (const auto& [name, version] : change) {
            if (version == 0 && !now_.count(name)) return;
        }
        Apply(change, now_);
        pending_.push_back(change);
    }
    int NewVersion(bool onDisk) {
        onDisk_.push_back(onDisk);
        return static_cast<int>(onDisk_.size()) - 1;
    }
    bool InFolder(const std::string& path) const {
        return fs::path(path).lexically_normal().parent_path() == dir_;
    }
    static std::string Name(const std::string& path) { return fs::path(path).filename().string(); }
    static std::vector<std::string> QuotedNames(const std::string& arguments) {
        std::vector<std::string> names;
        for (std::size_t from = arguments.find('"'); from != std::string::npos;) {
            const std::size_t to = arguments.find('"', from + 1);
            if (to == std::string::npos) break;
            names.push_back(arguments.substr(from + 1, to - from - 1));
            from = arguments.find('"', to + 1);
        }
        return names;
    }

    fs::path dir_;
    std::vector<bool> onDisk_ = {true};  // version 0: no file
    std::map<std::string, int> now_, flushed_, before_;
    std::vector<Change> pending_;
};

// The names a version of the file `name` may have while it is kept aside and swapped: a slot's
// save, backup and third name, or a history file's.
std::vector<std::string> PlacesOf(const std::string& name) {
    if (name.rfind("scr", 0) == 0) {
        const int slot = std::atoi(name.substr(3, 3).c_str());
        return {layout::SlotFileName(slot, "sav"), layout::SlotFileName(slot, "old"),
                layout::SlotFileName(slot, "swp")};
    }
    const bool backup = name.size() > 4 && name.compare(name.size() - 4, 4, ".old") == 0;
    return HistoryPlaces(backup ? name.substr(0, name.size() - 4) : name);
}

// Runs `program` over the folder laid out by `populate`, replays its calls on a disk that keeps
// only what was flushed, and checks every folder a power cut could leave, at every call: each
// slot's save name holds a whole version (one from before the run, or one whose bytes are on
// the disk), a history file's name none or a whole one, and the version each name of `kept`
// had before the run is under one of its names (see PlacesOf). Natively only: on Windows no call flushes a folder, and the exe's
// names rest on NTFS's journal keeping their order.
void ExpectNothingLostOnAFlushedOnlyDisk(const Files& before, const std::string& program,
                                         const std::vector<std::string>& kept,
                                         const std::vector<std::string>& histories) {
    GameFolder installation(before);
    const fs::path& dir = installation.dir();
    FlushedOnlyDisk disk(dir);
    testfiles::ScopedTempDir scratch;
    const std::string trace = scratch / "trace";
    const Finished run = RunTool({"strace", "-f", "-y", "-qq", "-o", trace, "-e",
                                  "trace=open,openat,link,linkat,rename,renameat,renameat2,unlink,"
                                  "unlinkat,fsync,fdatasync,syncfs", "-e", "signal=none"},
                                 program);
    ASSERT_TRUE(CompletedNormally(run)) << Describe(run);
    std::istringstream calls(testfiles::ReadFile(trace));
    std::string call = "(before the run)";
    int cuts = 0;
    do {
        disk.Replay(call);
        disk.EachFolderACutMayLeave([&](const std::map<std::string, int>& folder) {
            ++cuts;
            const auto at = [&](const std::string& name) {
                const auto found = folder.find(name);
                return found == folder.end() ? 0 : found->second;
            };
            for (const SlotFixture& slot : Slots()) {
                const std::string save = layout::SlotFileName(slot.slot, "sav");
                EXPECT_NE(at(save), 0) << "a cut after " << call << " leaves no " << save;
            }
            // Every save's and backup's name holds a version whose bytes are on the disk, or the
            // one it had: a save the run never touched is as the game left it, on the disk or
            // not. (A work file or third name may hold part of one: the next run puts it in
            // order.)
            for (const auto& [name, version] : folder) {
                const auto endsIn = [&name](const char* suffix) {
                    return name.size() > 4 && name.compare(name.size() - 4, 4, suffix) == 0;
                };
                const bool guarded = endsIn(".sav") || endsIn(".old");
                const bool history =
                    std::find(histories.begin(), histories.end(), name) != histories.end();
                if (!guarded && !history) {
                    continue;
                }
                EXPECT_TRUE(disk.OnDisk(version) || version == disk.Before(name))
                    << "a cut after " << call << " leaves " << name << " not whole";
            }
            for (const std::string& history : histories) {
                EXPECT_TRUE(disk.OnDisk(at(history)))
                    << "a cut after " << call << " leaves " << history << " not whole";
            }
            for (const std::string& name : kept) {
                bool found = false;
                for (const std::string& place : PlacesOf(name)) {
                    found = found || (at(place) == disk.Before(name) &&
                                      (place == name || disk.OnDisk(at(place))));
                }
                EXPECT_TRUE(found) << "a cut after " << call << " loses the file that was " << name;
            }
            return !testing::Test::HasFailure();
        });
    } while (!testing::Test::HasFailure() && std::getline(calls, call));
    EXPECT_GT(cuts, 10);
}

// Every version the program keeps, on a disk that keeps only what was flushed.
TEST_P(ProgramFaults, ADiskThatKeepsOnlyWhatWasFlushedLosesNothing) {
    if (UnderWine()) return;  // see ExpectNothingLostOnAFlushedOnlyDisk
    ORVANE_REQUIRE_STRACE();
    const FaultedProgram& program = GetParam();
    ExpectNothingLostOnAFlushedOnlyDisk(program.before(), program.path(), program.kept,
                                        program.histories);
}

struct RestoreFailureCase {
    const char* name;
    Side side;
    const char* calls;
    std::string fault;
    std::vector<std::string> files;
    bool swapped;  // slot 1 swapped despite the fault (it was overcome)
    // The fault strikes the copy a third name is where links are refused: they are refused
    // too. Natively only: under Wine the links are the wineserver's and the writes the
    // program's, one tracer each.
    bool inTheCopy = false;
};

// The restore program's failures: none may cost a version, each must be told unless it was
// overcome. Under Wine a refused link stands for a volume without hard links.
void PutFailuresToTheRestore() {
    const RestoreFailureCase cases[] = {
        {"no hard links: the third name is a copy", FileSystemSide(), "link,linkat",
         "error=EPERM", {"scr001.sav"}, true},
        {"no hard links and a full disk: the copy cannot be made", Side::Program,
         "write,pwrite64", "error=ENOSPC", {"scr001.tmp", "scr001.sav"}, false, true},
        {"the backup cannot take the save's name", FileSystemSide(), kRenames, "error=EACCES",
         {"scr001.old"}, false},
        {"every rename fails", FileSystemSide(), kRenames, "error=EACCES", {}, false},
        {"the save cannot be opened", FileSystemSide(), "openat,open", "error=EACCES",
         {"scr001.sav"}, false},
    };
    int put = 0;
    int violations = 0;
    for (const RestoreFailureCase& row : cases) {
        if (row.inTheCopy && UnderWine()) continue;
        const int failuresBefore = FailuresSoFar();
        SCOPED_TRACE(std::string(row.name) + ", in the " + SideName(row.side));
        GameFolder installation(PopulatedCorrected());
        const fs::path& dir = installation.dir();
        std::vector<fs::path> struck;
        for (const std::string& name : row.files) struck.push_back(dir / name);
        std::vector<std::string> arguments = TracePaths(struck);
        Finished run;
        if (row.inTheCopy) {
            const std::string calls = row.calls;
            arguments.insert(arguments.end(), {"-e", "trace=" + calls + ",link,linkat", "-e",
                                               "inject=" + calls + ":" + row.fault, "-e",
                                               "inject=link,linkat:error=EPERM"});
            run = RunTool(Strace(arguments), RestoreProgramPath());
        } else {
            run = RunFaulted(row.side, struck, row.calls, row.fault, RestoreProgramPath());
        }
        ++put;
        EXPECT_TRUE(CompletedNormally(run)) << Describe(run);
        ExpectBothKept(dir);
        const SlotFixture& slot1 = Slots()[1];
        const std::string save1 = testfiles::ReadFile(SlotPath(dir, 1, "sav"));
        EXPECT_TRUE(save1 == (row.swapped ? slot1.original : slot1.corrected));
        EXPECT_FALSE(Exists(SlotPath(dir, 1, "swp")));
        EXPECT_FALSE(Exists(SlotPath(dir, 1, "tmp")));
        if (!row.swapped) {
            EXPECT_TRUE(ToldAProblem(run)) << "slot 1 was not swapped, and no text says so:\n"
                                           << run.output;
        }
        ExpectNormalRestoreRerun(dir);
        if (FailuresSoFar() != failuresBefore) ++violations;
    }
    std::printf("faults put to %s: %d injected failures, %d with a violation\n",
                ProgramName(RestoreProgramPath()).c_str(), put, violations);
}

// The correction keeps the save as it was; the restore program keeps both versions of every
// slot and of every history file, and a later run of it finishes the work.
const FaultedProgram kFaultedPrograms[] = {
    {"Correction", false, Populated, ExpectSavesSafe, ExpectNormalRerun, &SlotFixture::corrected,
     20, PutFailuresToTheCorrection, CorrectionPowerCuts,
     {"scr000.sav", "scr001.sav", "a0.dat"}, {"a0.dat"}},
    {"Restore", true, PopulatedCorrected, ExpectBothKept, ExpectNormalRestoreRerun,
     &SlotFixture::original, 10, PutFailuresToTheRestore, RestorePowerCuts,
     {"scr000.sav", "scr000.old", "scr001.sav", "scr001.old", "a0.dat.old", "r0.dat", "r0.dat.old"},
     {"a0.dat", "r0.dat"}},
    // Run again: the first run's backup of the save it leaves as it is must stay.
    {"SecondCorrection", false, PopulatedForASecondRun, ExpectSavesSafe, ExpectNormalRerun,
     &SlotFixture::corrected, 10, PutFailuresToASecondCorrection, SecondCorrectionPowerCuts,
     {"scr000.sav", "scr000.old", "scr001.sav", "a0.dat"}, {"a0.dat"}},
};

std::string NameOf(const testing::TestParamInfo<FaultedProgram>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Programs, ProgramFaults, testing::ValuesIn(kFaultedPrograms), NameOf);
INSTANTIATE_TEST_SUITE_P(Programs, CorrectionFaults, testing::Values(kFaultedPrograms[0]), NameOf);
INSTANTIATE_TEST_SUITE_P(Programs, BackupFaults,
                         testing::Values(kFaultedPrograms[0], kFaultedPrograms[2]), NameOf);

}  // namespace
