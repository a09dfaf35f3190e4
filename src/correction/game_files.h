#pragma once
// The game's own files in its installation folder: the save slots, with the work file and the
// backup of each, and the read-text history. Every name the tool touches is formed here.
#include <array>
#include <bitset>
#include <string>
#include <vector>

// Slots 0 to 255.
constexpr int kSlotCount = 256;

enum class SlotFile {
    Save,    // scrNNN.sav: the save the game resumes
    Work,    // scrNNN.tmp: the corrected save, while it is written
    Backup,  // scrNNN.old: the save as it was before the last correction
    Swap,    // scrNNN.swp: while a save and its backup change places, the save's third name
    BackupWork,  // scrNNN.old.tmp: the backup, while it is made; it takes the backup's name whole
};
constexpr int kSlotRoles = 5;

// The slot's file in installDir (which ends in a path separator): "scr007.sav" and so on, the
// slot number always in three digits.
std::string SlotFileName(const std::string& installDir, int slot, SlotFile role);

// The read-history files: any one character, a zero, any run of characters, ".dat".
constexpr char kReadHistoryPattern[] = "?0*.dat";

// The names a file of the game's goes by while it is kept aside and swapped back: the name the
// game reads, the backup's, the third name it has while it and its backup change places, and
// the name a copy is written under first where the volume has no hard links.
struct KeptNames {
    std::string current, backup, third, work;
};

// A read-history file's name (one of installDir's that match kReadHistoryPattern), with the
// same name followed by ".old", ".swp" and ".tmp". None of those matches the pattern, as a
// long name or as the 8.3 name Windows gives it (whose extension is OLD, SWP or TMP), and none
// is a slot's file: the second character of every such name is a zero.
KeptNames HistoryNames(const std::string& installDir, const std::string& historyName);

// The read-history names of installDir's files (not folders), from one reading of the folder:
// those of the history files themselves, and those whose backup, third name or copy is there.
struct HistoryFiles {
    std::vector<std::string> current, backups, thirds, works;
};
HistoryFiles ListHistoryFiles(const std::string& installDir);

// The slot whose file of the given role name is (a file's own name: "scr007.old" is slot 7's
// backup), letters in any case; -1 for a name that is no slot's file of that role.
int SlotOfName(const std::string& name, SlotFile role);

// True if name (a file's own name) is a save, scr000.sav to scr255.sav, letters in any case.
bool IsSaveName(const std::string& name);

// The slots of an installation, one bit each.
using SlotSet = std::bitset<kSlotCount>;

// The slots that have a file (not a folder) of each role in installDir, from one reading of
// the folder, letters in any case: natively the game under Wine sees SCR003.SAV as slot 3's
// save, as Windows does.
struct SlotFiles {
    SlotSet saves, works, backups, thirds, backupWorks;
    // Slots with two files of one role whose names differ only in case (natively scr003.sav
    // beside SCR003.SAV): the game sees one or the other, at Wine's whim.
    SlotSet clashes;
    // Each slot's file of each role under the name it has; empty where it has none. Of two that
    // clash, the one first in byte order.
    std::array<std::array<std::string, kSlotCount>, kSlotRoles> names;

    // The slot's save, backup, third name and work file (scrNNN.sav, .old, .swp, .tmp): those
    // of its files under the names they have, the others as the tool forms them.
    KeptNames NamesOf(const std::string& installDir, int slot) const;
    // The slot's file of a role, under the name it has or as the tool forms it.
    std::string NameOf(const std::string& installDir, int slot, SlotFile role) const;
};
SlotFiles ListSlotFiles(const std::string& installDir);

// True if directory holds a save or a read-history file (files only, not folders).
bool HoldsGameFiles(const std::string& directory);
