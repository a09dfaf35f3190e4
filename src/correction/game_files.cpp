/*
 * Forms and recognises the names of the game's files in the installation folder. A slot's name is
 * built from its three-digit number and its role's extension, and SlotOfName reads it back by
 * wildcard and digit check. Each listing reads the folder once and sorts every file, not folder,
 * into per-role bitsets and names. NameOf then prefers the name a file is listed under, so that
 * files differing only in case are reached as they stand on disk. History names keep the file's
 * whole name and only append a suffix.
 */
#include "correction/game_files.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/files/directory_listing.h"
#include "platform/registry/paths.h"

namespace {

const char* ExtensionOf(SlotFile role) {
    switch (role) {
        case SlotFile::Save: return "sav";
        case SlotFile::Work: return "tmp";
        case SlotFile::Backup: return "old";
        case SlotFile::Swap: return "swp";
        case SlotFile::BackupWork: return "old.tmp";
    }
    return "";
}

// Appended to the history file's whole name rather than replacing its extension: "a0b.dat" becomes
// "a0b.dat.old".
constexpr char kHistoryBackup[] = ".old";
constexpr char kHistoryThird[] = ".swp";
constexpr char kHistoryWork[] = ".tmp";

}  // namespace

std::string SlotFileName(const std::string& installDir, int slot, SlotFile role) {
    // The longest name, "scr255.old.tmp", is 14 characters and its zero byte, within the 24; %03d
    // pads slot 7 to "007".
    char name[24];
    std::snprintf(name, sizeof name, "scr%03d.%s", slot, ExtensionOf(role));
    return installDir + name;
}

int SlotOfName(const std::string& name, SlotFile role) {
    const std::string pattern = std::string("scr???.") + ExtensionOf(role);
    // With the length equal to the pattern's, characters 3 to 5 are those the ? stand for; they
    // must then be decimal digits.
    if (name.size() != pattern.size() || !MatchesWildcard(name, pattern)) return -1;
    int slot = 0;
    // "scr042.sav" gives 0, 4, 2 and so slot 42; "scr300.sav" gives 300, which is not below
    // kSlotCount, so -1.
    for (std::size_t i = 3; i < 6; ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        slot = slot * 10 + (name[i] - '0');
    }
    return slot < kSlotCount ? slot : -1;
}

SlotFiles ListSlotFiles(const std::string& installDir) {
    SlotFiles found;
    const std::pair<SlotFile, SlotSet*> roles[] = {{SlotFile::Save, &found.saves},
                                                   {SlotFile::Work, &found.works},
                                                   {SlotFile::Backup, &found.backups},
                                                   {SlotFile::Swap, &found.thirds},
                                                   {SlotFile::BackupWork, &found.backupWorks}};
    for (const DirectoryEntry& entry : ListDirectory(installDir)) {
        if (entry.isDirectory) continue;
        for (const auto& [role, slots] : roles) {
            const int slot = SlotOfName(entry.name, role);
            if (slot < 0) continue;
            const std::size_t bit = static_cast<std::size_t>(slot);
            std::string& name = found.names[static_cast<std::size_t>(role)][bit];
            // A second file for the same slot and role marks a clash, and the name kept is the
            // lower in byte order: "SCR003.SAV" ('S' is 0x53) wins over "scr003.sav" ('s' is
            // 0x73), whichever is listed first.
            if (slots->test(bit)) {
                found.clashes.set(bit);
                if (entry.name < name) name = entry.name;
            } else {
                slots->set(bit);
                name = entry.name;
            }
        }
    }
    return found;
}

std::string SlotFiles::NameOf(const std::string& installDir, int slot, SlotFile role) const {
    const std::string& listed =
        names[static_cast<std::size_t>(role)][static_cast<std::size_t>(slot)];
    // A role with no listed file gets the tool's lowercase name, slot 7's backup being installDir
    // plus "scr007.old".
    return listed.empty() ? SlotFileName(installDir, slot, role) : installDir + listed;
}

KeptNames SlotFiles::NamesOf(const std::string& installDir, int slot) const {
    // In KeptNames' order: current, backup, third, work.
    return {NameOf(installDir, slot, SlotFile::Save), NameOf(installDir, slot, SlotFile::Backup),
            NameOf(installDir, slot, SlotFile::Swap), NameOf(installDir, slot, SlotFile::Work)};
}

KeptNames HistoryNames(const std::string& installDir, const std::string& historyName) {
    const std::string current = installDir + historyName;
    return {current, current + kHistoryBackup, current + kHistoryThird, current + kHistoryWork};
}

HistoryFiles ListHistoryFiles(const std::string& installDir) {
    HistoryFiles found;
    // Each role's pattern is the history pattern with its suffix; stripping the suffix's length
    // gives the history name, so "a0b.dat.swp" yields "a0b.dat" under thirds.
    const std::string pattern = kReadHistoryPattern;
    // Each name of a history file's own, with the length of its suffix.
    const struct {
        std::string pattern;
        std::size_t suffix;
        std::vector<std::string>* names;
    } roles[] = {{pattern, 0, &found.current},
                 {pattern + kHistoryBackup, std::strlen(kHistoryBackup), &found.backups},
                 {pattern + kHistoryThird, std::strlen(kHistoryThird), &found.thirds},
                 {pattern + kHistoryWork, std::strlen(kHistoryWork), &found.works}};
    for (const DirectoryEntry& entry : ListDirectory(installDir)) {
        if (entry.isDirectory) continue;
        for (const auto& role : roles) {
            if (MatchesWildcard(entry.name, role.pattern)) {
                role.names->push_back(entry.name.substr(0, entry.name.size() - role.suffix));
            }
        }
    }
    return found;
}

bool IsSaveName(const std::string& name) { return SlotOfName(name, SlotFile::Save) >= 0; }

bool HoldsGameFiles(const std::string& directory) {
    // Stops at the first save or history file found; folders never count.
    for (const DirectoryEntry& entry : ListDirectory(directory)) {
        if (entry.isDirectory) continue;
        if (IsSaveName(entry.name) || MatchesWildcard(entry.name, kReadHistoryPattern)) {
            return true;
        }
    }
    return false;
}
