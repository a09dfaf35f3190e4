#include "platform/work_file.h"

#include <utility>

#include "platform/files.h"

namespace {

// A second name for existing, or a copy where the volume has no links; an older file of that
// name gives way. Tells whether the name shares existing's file.
bool MakeBackup(const std::string& existing, const std::string& backup, bool& shares) {
    LinkResult linked = LinkFile(existing, backup);
    if (linked == LinkResult::DestinationExists && RemoveFile(backup)) {
        linked = LinkFile(existing, backup);
    }
    shares = linked == LinkResult::Linked;
    if (linked == LinkResult::Unsupported) {
        return CopyFileNoReplace(existing, backup) ||
               (RemoveFile(backup) && CopyFileNoReplace(existing, backup));
    }
    return shares;
}

}  // namespace

WorkFile::WorkFile(std::string path) : path_(std::move(path)) {
    stream_ = CreateNewFile(path_);
    // Only a file of that name, or a link, stands in the way: one left by a run that stopped.
    if (stream_ == nullptr && RemoveFile(path_)) stream_ = CreateNewFile(path_);
    created_ = stream_ != nullptr;
}

WorkFile::~WorkFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (created_ && !committed_) RemoveFile(path_);
}

bool WorkFile::CloseDurably() {
    std::FILE* const stream = std::exchange(stream_, nullptr);
    return stream != nullptr && ::CloseDurably(stream);
}

bool WorkFile::CommitKeepingBackup(const std::string& target, const std::string& backup) {
    if (stream_ != nullptr || committed_) return false;
    bool backupShares = false;
    if (!MakeBackup(target, backup, backupShares)) return false;
    if (MoveIntoPlace(path_, target)) {
        committed_ = true;
        return true;
    }
    if (backupShares) RemoveFile(backup);
    return false;
}
