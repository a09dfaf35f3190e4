#include "platform/processes/running_programs.h"

#include "platform/files/files.h"

std::vector<std::string> ProgramsRunningIn(const std::string& dir, const ProcessQueries& queries) {
    std::vector<std::string> running;
    for (const unsigned long id : queries.list()) {
        // A process the system will not tell of has no program files: the next is looked at.
        for (const std::string& program : queries.programFilesOf(id)) {
            const std::size_t end = program.find_last_of("/\\");
            // The folder with its separator: on Windows "C:" alone is a drive's current folder.
            if (end != std::string::npos && SameFile(program.substr(0, end + 1), dir)) {
                running.push_back(program);
                break;
            }
        }
    }
    return running;
}
