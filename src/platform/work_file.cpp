/*
 * Gives a file a second name and manages a work file that replaces a target. MakeSecondName tries
 * a hard link and copies only where links are unsupported, optionally staging the copy under
 * copyVia. A WorkFile is created, written, closed with CloseDurably, and then CommitKeepingBackup
 * keeps the old target under the backup name before moving the work file into place.
 */
#include "platform/work_file.h"

#include <utility>

#include "platform/files.h"
#include "platform/paths.h"

namespace {

// A flushed copy of existing under a new name; a file already there gives way.
bool CopyGivingWay(const std::string& existing, const std::string& to) {
    // A failed no-replace copy is retried once after removing the destination.
    return CopyFileNoReplace(existing, to) || (RemoveFile(to) && CopyFileNoReplace(existing, to));
}

}  // namespace

SecondName MakeSecondName(const std::string& existing, const std::string& newName,
                          const std::string& copyVia) {
    LinkResult linked = LinkFile(existing, newName);
    if (linked == LinkResult::DestinationExists && RemoveFile(newName)) {
        linked = LinkFile(existing, newName);
    }
    if (linked == LinkResult::Linked) return SecondName::Linked;
    // Any other link failure, such as a removal that failed, ends here without trying a copy.
    if (linked != LinkResult::Unsupported) return SecondName::Failed;
    if (copyVia.empty()) return CopyGivingWay(existing, newName) ? SecondName::Copied : SecondName::Failed;
    if (CopyGivingWay(existing, copyVia) && MoveIntoPlace(copyVia, newName) &&
        FlushDirectory(DirectoryOf(newName))) {
        return SecondName::Copied;
    }
    // Leaves no partial staged copy under copyVia.
    RemoveOwnFile(copyVia);
    return SecondName::Failed;
}

WorkFile::WorkFile(std::string path) : path_(std::move(path)) {
    stream_ = CreateNewFile(path_);
    // Only a file of that name, or a link, stands in the way: one left by a run that stopped.
    if (stream_ == nullptr && RemoveFile(path_)) stream_ = CreateNewFile(path_);
    created_ = stream_ != nullptr;
}

WorkFile::~WorkFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (created_ && !committed_) RemoveOwnFile(path_);
}

bool WorkFile::CloseDurably() {
    std::FILE* const stream = std::exchange(stream_, nullptr);
    return stream != nullptr && ::CloseDurably(stream);
}

bool WorkFile::CommitKeepingBackup(const std::string& target, const std::string& backup) {
    // CloseDurably must come first, and only one commit is allowed.
    if (stream_ != nullptr || committed_) return false;
    const SecondName kept = MakeSecondName(target, backup);
    if (kept == SecondName::Failed) return false;
    if (MoveIntoPlace(path_, target)) {
        committed_ = true;
        return true;
    }
    // A copied backup is a separate file and stays; a link would change along with target.
    if (kept == SecondName::Linked) RemoveOwnFile(backup);
    return false;
}
