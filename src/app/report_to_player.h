#pragma once
// What the correction or the restoring of backups reports, said to the player in the program's
// Japanese texts.
#include "correction/report.h"

class ReportToPlayer final : public CorrectionReport {
public:
    // slotText says that a slot is being worked on; its %d stands for the slot.
    explicit ReportToPlayer(const char* slotText) : slotText_(slotText) {}
    void WorkingOnSlot(int slot) override;
    void ProblemWith(Problem problem, const std::string& path) override;

private:
    const char* slotText_;
};
