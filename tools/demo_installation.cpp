// Makes a demo installation of the game with its registry entry, and afterwards shows what the
// correction did to it.
//   orvane-demo setup PREFIX GAMEDIR   a Wine-style prefix whose user.reg names GAMEDIR
//   orvane-demo report GAMEDIR         each slot before and after, the history files, backups
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "installation_layout.h"
#include "save_generator.h"
#include "whole_file.h"

namespace fs = std::filesystem;

namespace {

// Slot 7 is the one generated with CRLF line ends (see `shape.crlf`), so both line-end forms are
// set up and later reported.
const int kSlots[] = {0, 1, 7};
const char* const kHistoryFiles[] = {"s00.dat", "s01.dat", "r0chapter2.dat"};
const char* const kOtherFiles[] = {"config.dat", "system.dat", "orvane.exe"};

bool Write(const fs::path& path, const std::string& bytes) {
    const bool written = wholefile::Write(path, bytes);
    if (!written) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return written;
}

// Lays out the prefix, then writes every save, history and other file. A failure is only counted,
// so the remaining files are still attempted. Gives 1 if any step failed, else 0.
int Setup(const fs::path& prefix, const fs::path& game) {
    fs::create_directories(game);
    bool ok = layout::WriteWinePrefix(prefix, {layout::GameKey(layout::WindowsPath(game))});
    if (!ok) std::fprintf(stderr, "cannot lay out the Wine prefix %s\n", prefix.c_str());
    for (int slot : kSlots) {
        SaveShape shape;
        shape.stateBytes = 160;
        // Each slot gets its own seed, so the saves differ: slot 0 gets 11, slot 7 gets 18.
        shape.seed = static_cast<std::uint32_t>(slot + 11);
        shape.crlf = slot == 7;
        // Write comes before `&& ok`, so one failed file does not short-circuit the writes after
        // it.
        ok = Write(game / layout::SlotFileName(slot, "sav"), GenerateSave(shape)) && ok;
    }
    for (const char* name : kHistoryFiles) ok = Write(game / name, "read lines") && ok;
    for (const char* name : kOtherFiles) ok = Write(game / name, "not history") && ok;
    return ok ? 0 : 1;
}

// The state text's lines: what follows the header string and the 400-byte block.
std::vector<std::string> StateLines(const std::string& save) {
    std::vector<std::string> lines;
    // The header string ends at the first NUL. With the NUL at index 20, the state text starts at
    // 20 + 1 + 400 = 421. A save too short for the block gives no lines at all.
    const std::size_t header = save.find('\0');
    if (header == std::string::npos || save.size() < header + 1 + 400) return lines;
    std::size_t at = header + 1 + 400;
    while (at < save.size()) {
        std::size_t end = save.find('\n', at);
        // A last line without a newline runs to the end of the save.
        end = end == std::string::npos ? save.size() : end + 1;
        std::string line = save.substr(at, end - at);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
        at = end;
    }
    return lines;
}

std::string Shown(const std::string& line) {
    std::string shown;
    // Tabs become " = " so a name and its value read apart; an empty line gets a visible label.
    for (char c : line) shown += c == '\t' ? std::string(" = ") : std::string(1, c);
    return shown.empty() ? "(empty line)" : shown;
}

int Report(const fs::path& game) {
    std::printf("\nWhat happened in %s:\n", game.c_str());
    for (int slot : kSlots) {
        const fs::path save = game / layout::SlotFileName(slot, "sav");
        const fs::path backup = game / layout::SlotFileName(slot, "old");
        // Without a backup the correction is taken not to have touched the slot, and its lines are
        // not shown.
        if (!fs::exists(backup)) {
            std::printf("\n%s: unchanged (no backup %s)\n", save.c_str(), backup.filename().c_str());
            continue;
        }
        const std::vector<std::string> saveLines = StateLines(wholefile::Read(save));
        const std::vector<std::string> backupLines = StateLines(wholefile::Read(backup));
        // The correction only takes lines away: the longer of the two is the save as it was.
        const bool restored = saveLines.size() > backupLines.size();
        if (restored) {
            std::printf("\n%s is back as it was before the correction; the corrected save is "
                        "kept in %s\n", save.c_str(), backup.c_str());
        } else {
            std::printf("\n%s (the save as it was is kept in %s)\n", save.c_str(), backup.c_str());
        }
        // The walk keeps an index into `after`. A `before` line equal to the next `after` line is
        // kept. A `$lastScriptPointer` line that differs is paired with whatever `after` line is
        // next. Anything else is dropped. For example, before [a, ptr 9, b] against after [a, ptr
        // 5] prints kept a, rewound ptr 9 -> ptr 5, dropped b.
        const std::vector<std::string>& before = restored ? saveLines : backupLines;
        const std::vector<std::string>& after = restored ? backupLines : saveLines;
        std::size_t next = 0;
        for (const std::string& line : before) {
            if (next < after.size() && after[next] == line) {
                std::printf("    kept     %s\n", Shown(line).c_str());
                ++next;
            } else if (next < after.size() && line.rfind("$lastScriptPointer\t", 0) == 0) {
                std::printf("    rewound  %s  ->  %s\n", Shown(line).c_str(),
                            Shown(after[next++]).c_str());
            } else {
                std::printf("    dropped  %s\n", Shown(line).c_str());
            }
        }
    }
    std::printf("\nRead-history files:\n");
    for (const char* name : kHistoryFiles) {
        // A history file and its `.old` twin are checked separately, giving four outcomes, from
        // still in place to gone.
        const bool there = fs::exists(game / name);
        const bool kept = fs::exists(game / (std::string(name) + ".old"));
        std::printf("    %-16s %s\n", name,
                    there && kept ? "in the game's sight, another version kept as .old"
                    : there       ? "in the game's sight"
                    : kept        ? "set aside as .old, out of the game's sight"
                                  : "gone");
    }
    std::printf("Other files:\n");
    for (const char* name : kOtherFiles) {
        std::printf("    %-16s %s\n", name, fs::exists(game / name) ? "untouched" : "MISSING");
    }
    return 0;
}

}  // namespace

// Any other verb or argument count prints the usage and gives 2.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "setup") == 0) return Setup(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "report") == 0) return Report(argv[2]);
    std::fprintf(stderr, "usage: orvane-demo setup PREFIX GAMEDIR | orvane-demo report GAMEDIR\n");
    return 2;
}
