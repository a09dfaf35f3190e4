// What Linux tells of a running process: its /proc files read whole, or not at all. The tool
// reads every process's files while others start and end around it; none of that may stop it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/processes/process_files_posix.h"
#include "test_files.h"

namespace {

// A process that waits until it is killed, with a command line of its own.
class Sleeper {
public:
    Sleeper() {
        pid_ = fork();
        if (pid_ == 0) {
            execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Sleeper() { End(); }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;
    pid_t pid() const { return pid_; }
    void End() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // sleep's command line, once exec has put it there.
    bool Started() const {
        for (int waited = 0; waited < 500; ++waited) {
            if (ReadProcessFile(Path("cmdline")) == std::string("sleep\0" "30\0", 9)) return true;
            usleep(2000);
        }
        return false;
    }
    std::string Path(const char* file) const {
        return "/proc/" + std::to_string(pid_) + "/" + file;
    }

private:
    pid_t pid_ = -1;
};

struct ReadCase {
    const char* name;
    std::function<std::string(Sleeper& process, const testfiles::fs::path& scratch)> path;
    std::string expected;
};

TEST(ReadProcessFile, GivesAWholeFileOrNothing) {
    const ReadCase cases[] = {
        {"a running process's command line, whole",
         [](Sleeper& process, const testfiles::fs::path&) { return process.Path("cmdline"); },
         std::string("sleep\0" "30\0", 9)},
        {"a process that has ended and gone: nothing",
         [](Sleeper& process, const testfiles::fs::path&) {
             const std::string path = process.Path("cmdline");
             process.End();
             return path;
         },
         ""},
        // The read fails as it does when the process ends between the opening and the reading
        // (ESRCH): the name opens, the reading fails.
        {"a name that opens but cannot be read: nothing",
         [](Sleeper&, const testfiles::fs::path& scratch) { return scratch.string(); }, ""},
        {"no such file: nothing",
         [](Sleeper&, const testfiles::fs::path& scratch) { return (scratch / "none").string(); },
         ""},
    };
    for (const ReadCase& row : cases) {
        SCOPED_TRACE(row.name);
        Sleeper process;
        ASSERT_TRUE(process.Started());
        testfiles::ScopedTempDir scratch;
        EXPECT_EQ(ReadProcessFile(row.path(process, scratch.path())), row.expected);
    }
}

}  // namespace
