/*
 * Says each report to the player through Say: a slot being worked on fills the text chosen at
 * construction, and a problem fills the text of its kind with the path.
 */
#include "app/report_to_player.h"

#include "texts/say.h"
#include "texts/texts.h"

void ReportToPlayer::WorkingOnSlot(int slot) { Say(slotText_, slot); }

// A value outside the six cases below says nothing.
void ReportToPlayer::ProblemWith(Problem problem, const std::string& path) {
    switch (problem) {
        case Problem::CannotCreate: Say(texts::kCannotCreate, path); return;
        case Problem::Damaged: Say(texts::kSaveDamaged, path); return;
        case Problem::CannotWrite: Say(texts::kCannotWrite, path); return;
        case Problem::CannotRead: Say(texts::kCannotRead, path); return;
        case Problem::CannotReplace: Say(texts::kCannotReplace, path); return;
        case Problem::CannotDelete: Say(texts::kCannotDelete, path); return;
    }
}
