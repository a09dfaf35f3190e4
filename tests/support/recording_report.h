#pragma once
// A correction's report kept as lines of plain words, so that a test can compare what it was
// told with what it expected, in order.
#include <string>
#include <vector>

#include "correction/report.h"

class RecordingReport final : public CorrectionReport {
public:
    void WorkingOnSlot(int slot) override { said.push_back("slot " + std::to_string(slot)); }
    void ProblemWith(Problem problem, const std::string& path) override {
        said.push_back(Name(problem) + " " + path);
    }

    static std::string Name(Problem problem) {
        switch (problem) {
            case Problem::CannotCreate: return "cannot create";
            case Problem::Damaged: return "damaged";
            case Problem::CannotWrite: return "cannot write";
            case Problem::CannotRead: return "cannot read";
            case Problem::CannotReplace: return "cannot replace";
            case Problem::CannotDelete: return "cannot delete";
        }
        return "?";
    }

    std::vector<std::string> said;
};

// What a report is expected to say, one line each; %s stands for the installation folder.
using Said = std::vector<std::string>;

// The expected lines with the installation folder dir in place of %s.
inline Said WithDir(Said said, const std::string& dir) {
    for (std::string& line : said) {
        const std::size_t at = line.find("%s");
        if (at != std::string::npos) line.replace(at, 2, dir);
    }
    return said;
}
