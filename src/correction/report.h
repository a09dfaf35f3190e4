#pragma once
// What a correction, or the restoring of backups, tells its caller while it works. The correction never speaks to the player:
// the caller decides the words.
#include <string>

enum class Problem {
    CannotCreate,   // the slot's work file cannot be created; the save stays as it was
    Damaged,        // the save ends inside its header or fixed block; it stays as it was
    CannotWrite,    // the work file cannot be written or flushed (a full disk); the save stays
    CannotRead,     // the save exists but cannot be opened or read; it stays as it was
    CannotReplace,  // the corrected save cannot take the save's place; the save stays
    CannotDelete,   // a read-history file is still there after its removal
};

class CorrectionReport {
public:
    // A slot's files were found and the slot is being worked on: its save corrected, or its
    // save and backup swapped.
    virtual void WorkingOnSlot(int slot) = 0;
    // Something went wrong with the file at path (a save or a work file, full path).
    virtual void ProblemWith(Problem problem, const std::string& path) = 0;

protected:
    ~CorrectionReport() = default;
};
