#include "app/dialogue.h"

#include "app/install_dir.h"
#include "correction/game_files.h"
#include "platform/console/console_keys.h"
#include "platform/processes/only_run.h"
#include "platform/processes/running_programs.h"
#include "platform/files/virtual_store.h"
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

// True for this program and its companion, which players put in the game's folder too: no
// running game. A second copy of them is kept off by the claim on the run.
bool IsOneOfUs(const std::string& program) {
    std::string name = program.substr(program.find_last_of("/\\") + 1);
    for (char& c : name) c = FoldToUpper(c);
    const std::size_t exe = name.size() >= 4 ? name.size() - 4 : 0;
    if (name.compare(exe, std::string::npos, ".EXE") == 0) name.erase(exe);
    return name == "ORVANE-SAVEFIX" || name == "ORVANE-SAVEFIX-RESTORE";
}

// The game, its launcher or its settings, running from the game's folder, hold the read history
// and the saves in memory and would write them back over the work: tells of the first one.
bool ToldOfRunningGame(const std::string& installDir) {
    for (const std::string& program : ProgramsRunningIn(installDir)) {
        if (IsOneOfUs(program)) continue;
        Say(texts::kGameRunning, program);
        return true;
    }
    return false;
}

// From the game's installation to the work's end, unless something tells against it.
void Converse(const Dialogue& dialogue) {
    const std::string installDir = LookUpInstallDir();
    if (installDir.empty()) {
        Say(texts::kNotInstalled);
        return;
    }
    // A game kept in the VirtualStore reads its saves there, where this program, started
    // otherwise than the game (as administrator, say), cannot see them: working in the folder
    // it does see would change nothing the game reads.
    const std::string hiddenStore = HiddenVirtualStore(installDir);
    if (!hiddenStore.empty() && HoldsGameFiles(hiddenStore)) {
        Say(texts::kGameFilesElsewhere, hiddenStore);
        return;
    }
    if (ToldOfRunningGame(installDir)) return;
    Say(dialogue.notice);
    Say(texts::kPrompt);
    if (!UserConfirms()) {
        Say(texts::kNo);
        return;
    }
    Say(texts::kYes);
    // The game may have been started while the question waited.
    if (ToldOfRunningGame(installDir)) return;
    dialogue.work(installDir);
    Say(texts::kDone);
}

}  // namespace

int HoldDialogue(const Dialogue& dialogue) {
    Say(dialogue.banner);
    // Held from here to the program's end: a second copy of either program, at work on the
    // same folder, would rename over this one's work files and third names.
    if (ClaimTheOnlyRun()) {
        Converse(dialogue);
    } else {
        Say(texts::kAnotherRunAtWork);
    }
    Say(texts::kPressAnyKey);
    AskNow();
    ReadKeyPress();
    Say(texts::kLineEnd);
    return 0;
}
