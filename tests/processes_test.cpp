// The programs running from the game's folder, and the claim on the run, put to the refusals
// Wine never makes: Windows will not open another user's process or a protected one, Linux will
// not let another user's /proc/PID be read, and Windows will not open a claim an elevated copy
// made. The answers are put at the seam, where the system's would come.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/processes/only_run.h"
#include "platform/processes/running_programs.h"
#include "platform/registry/paths.h"
#include "test_files.h"

namespace {

namespace fs = testfiles::fs;

struct RunningCase {
    const char* name;
    // Each process the system lists, and the program files it tells of (none: refused), as
    // names of the game's folder ("game/...") or of another ("elsewhere/...").
    std::vector<std::pair<unsigned long, std::vector<std::string>>> processes;
    std::vector<std::string> told;  // what is found running from the game's folder
};

TEST(ProgramsRunningIn, PassesOverEveryProcessTheSystemWillNotTellOf) {
    const RunningCase cases[] = {
        {"a process the system will not open is passed over; the ones after it are looked at",
         {{11, {}}, {12, {"game/game.exe"}}, {13, {"elsewhere/tool.exe"}}}, {"game/game.exe"}},
        {"every process refused: none is running, and the run goes on",
         {{11, {}}, {12, {}}}, {}},
        {"the processes cannot be listed: none is running", {}, {}},
        {"of a process's program files, the one in the game's folder",
         {{21, {"elsewhere/wine64", "game/Orvane.exe"}}}, {"game/Orvane.exe"}},
        {"a program in a folder below the game's is none", {{31, {"game/sub/game.exe"}}}, {}},
        {"every process that runs from the game's folder, in the order listed",
         {{41, {"game/launcher.exe"}}, {42, {}}, {43, {"game/game.exe"}}},
         {"game/launcher.exe", "game/game.exe"}},
    };
    testfiles::ScopedTempDir dir;
    fs::create_directories(dir.path() / "game" / "sub");
    fs::create_directories(dir.path() / "elsewhere");
    const std::string base = dir.path().string() + kPathSeparator;
    const auto full = [&](const std::string& name) {
        std::string path = base + name;
        for (char& c : path) c = c == '/' ? kPathSeparator[0] : c;
        return path;
    };
    for (const RunningCase& row : cases) {
        SCOPED_TRACE(row.name);
        ProcessQueries queries;
        queries.list = [&] {
            std::vector<unsigned long> ids;
            for (const auto& [id, programs] : row.processes) ids.push_back(id);
            return ids;
        };
        queries.programFilesOf = [&](unsigned long id) {
            std::vector<std::string> programs;
            for (const auto& [listed, names] : row.processes) {
                if (listed != id) continue;
                for (const std::string& name : names) programs.push_back(full(name));
            }
            return programs;
        };
        std::vector<std::string> told;
        for (const std::string& name : row.told) told.push_back(full(name));
        EXPECT_EQ(ProgramsRunningIn(full("game") + kPathSeparator, queries), told);
    }
}

struct ClaimCase {
    const char* name;
    ClaimAnswer answer;
    bool goesOn;
};

TEST(RunGoesOn, OnlyWhileNoOtherCopyHoldsTheClaim) {
    const ClaimCase cases[] = {
        {"the claim is this run's", ClaimAnswer::Made, true},
        {"another copy holds it", ClaimAnswer::Held, false},
        {"Windows refuses it: an elevated copy made it", ClaimAnswer::Refused, false},
        {"it cannot be made at all: the run goes on as before there was one",
         ClaimAnswer::Failed, true},
    };
    for (const ClaimCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RunGoesOn(row.answer), row.goesOn);
    }
}

}  // namespace
