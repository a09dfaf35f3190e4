// orvane-savefix-restore: puts back the saves as they were before the last correction, keeping
// the corrected ones as the backups; run again, it swaps them back.
#include "app/dialogue.h"
#include "app/report_to_player.h"
#include "correction/folder_in_order.h"
#include "correction/backups.h"
#include "texts/say.h"
#include "texts/texts.h"

int main() {
    return HoldDialogue({texts::kRestoreBanner, texts::kRestoreNotice,
                         [](const std::string& installDir) {
                             ReportToPlayer report(texts::kRestoringSlot);
                             // What a stopped run left is finished or taken away first.
                             const SlotSet leftAlone = PutFolderInOrder(installDir);
                             Say(texts::kRestoringSaves);
                             RestoreBackups(installDir, leftAlone, report);
                         }});
}
