#include "app/dialogue.h"

#include "app/install_dir.h"
#include "correction/game_files.h"
#include "platform/console_keys.h"
#include "platform/virtual_store.h"
#include "texts/say.h"
#include "texts/texts.h"

namespace {

// Puts what was said on the screen and forgets keys pressed before it got there: a key counts
// only when it was pressed after its question was asked.
void AskNow() {
    ShowSaid();
    DiscardTypedAhead();
}

char FoldToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Waits for y or n, ignoring every other key, and keys that typed no character of their own.
// Without a console there is nobody to say yes, so the answer is no.
bool UserConfirms() {
    AskNow();
    for (;;) {
        const KeyPress key = ReadKeyPress();
        if (key.kind == KeyPress::Kind::NoConsole) return false;
        if (key.kind != KeyPress::Kind::Character) continue;
        const char answer = FoldToUpper(key.character);
        if (answer == 'Y') return true;
        if (answer == 'N') return false;
    }
}

}  // namespace

int HoldDialogue(const Dialogue& dialogue) {
    Say(dialogue.banner);
    const std::string installDir = LookUpInstallDir();
    // A game kept in the VirtualStore reads its saves there, where this program, started
    // otherwise than the game (as administrator, say), cannot see them: working in the folder
    // it does see would change nothing the game reads.
    const std::string hiddenStore = installDir.empty() ? "" : HiddenVirtualStore(installDir);
    if (installDir.empty()) {
        Say(texts::kNotInstalled);
    } else if (!hiddenStore.empty() && HoldsGameFiles(hiddenStore)) {
        Say(texts::kGameFilesElsewhere, hiddenStore);
    } else {
        Say(dialogue.notice);
        Say(texts::kPrompt);
        if (UserConfirms()) {
            Say(texts::kYes);
            dialogue.work(installDir);
            Say(texts::kDone);
        } else {
            Say(texts::kNo);
        }
    }
    Say(texts::kPressAnyKey);
    AskNow();
    ReadKeyPress();
    Say(texts::kLineEnd);
    return 0;
}
