#pragma once
// Windows' UAC virtualization: an old 32-bit game without a manifest that writes under Program
// Files has its writes sent to %LOCALAPPDATA%\VirtualStore\<the folder without its drive>, and
// sees that folder merged over the real one. A program that is not virtualized (64-bit,
// elevated, or with a manifest) sees only the real folder, and would correct files the game no
// longer reads.
#include <string>

// What decides whether the game's writes go to the VirtualStore while this process's do not.
struct Virtualization {
    bool uacOn;          // policy EnableLUA is not 0: with UAC off no program is virtualized
    bool allowed;        // policy EnableVirtualization is not 0: the policy may turn it off
    bool ofThisProcess;  // this process's token has virtualization enabled (TokenVirtualization)
};

// True when the game may read files this process does not see: UAC is on, virtualization is
// allowed, and this process is not virtualized itself.
inline bool MissesVirtualStore(const Virtualization& state) {
    return state.uacOn && state.allowed && !state.ofThisProcess;
}

// The VirtualStore folder of installDir (which ends in a separator), formed from the long form
// of its path and without a separator at its end, when it exists and this process misses it;
// empty otherwise, and always outside Windows.
std::string HiddenVirtualStore(const std::string& installDir);
