#pragma once
// What the correction reports, said to the player in the program's Japanese texts.
#include "correction/report.h"

class ReportToPlayer final : public CorrectionReport {
public:
    void CorrectingSlot(int slot) override;
    void ProblemWith(Problem problem, const std::string& path) override;
};
