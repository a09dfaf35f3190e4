// orvane-savefix: resets the read-text history of an installed Orvane and rewinds every save
// slot to the start of its chapter, keeping each save as it was as a backup.
#include "app/dialogue.h"
#include "app/report_to_player.h"
#include "correction/folder_in_order.h"
#include "correction/read_history.h"
#include "correction/save_slots.h"
#include "texts/say.h"
#include "texts/texts.h"

int main() {
    return HoldDialogue({texts::kBanner, texts::kNotice, [](const std::string& installDir) {
                             ReportToPlayer report(texts::kCorrectingSlot);
                             // What a stopped run left is finished or taken away first.
                             const SlotSet leftAlone = PutFolderInOrder(installDir);
                             Say(texts::kPurgingReadHistory);
                             PurgeReadHistory(installDir, report);
                             Say(texts::kCorrectingSaves);
                             CorrectSaveSlots(installDir, leftAlone, report);
                         }});
}
