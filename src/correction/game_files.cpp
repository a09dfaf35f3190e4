#include "correction/game_files.h"

#include <cstdio>

#include "platform/directory_listing.h"
#include "platform/paths.h"

std::string SlotFileName(const std::string& installDir, int slot, SlotFile role) {
    const char* extension = role == SlotFile::Save     ? "sav"
                            : role == SlotFile::Work   ? "tmp"
                            : role == SlotFile::Backup ? "old"
                                                       : "swp";
    char name[16];
    std::snprintf(name, sizeof name, "scr%03d.%s", slot, extension);
    return installDir + name;
}

bool IsSaveName(const std::string& name) {
    if (name.size() != 10 || !MatchesWildcard(name, "scr???.sav")) return false;
    int slot = 0;
    for (std::size_t i = 3; i < 6; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        slot = slot * 10 + (name[i] - '0');
    }
    return slot < kSlotCount;
}

bool HoldsGameFiles(const std::string& directory) {
    for (const DirectoryEntry& entry : ListDirectory(directory)) {
        if (entry.isDirectory) continue;
        if (IsSaveName(entry.name) || MatchesWildcard(entry.name, kReadHistoryPattern)) {
            return true;
        }
    }
    return false;
}
