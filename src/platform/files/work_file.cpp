/*
 * Binds a newly created file to the object: Close ends writing, Flush and CommitAs then act only
 * on the closed file, and the destructor removes any file created here but never committed.
 */
#include "platform/files/work_file.h"

#include <utility>

#include "platform/files/files.h"

WorkFile::WorkFile(std::string path) : path_(std::move(path)) {
    stream_ = CreateNewFile(path_);
    created_ = stream_ != nullptr;
}

WorkFile::~WorkFile() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (created_ && !committed_) RemoveOwnFile(path_);
}

bool WorkFile::Close() {
    // Clearing stream_ first keeps a second Close, and the destructor, from closing the stream
    // again.
    std::FILE* const stream = std::exchange(stream_, nullptr);
    return stream != nullptr && CloseStartingWrite(stream);
}

bool WorkFile::Flush() const { return stream_ == nullptr && created_ && FlushFile(path_); }

bool WorkFile::CommitAs(const std::string& target) {
    if (stream_ != nullptr || !created_ || committed_) return false;
    committed_ = MoveIntoPlace(path_, target);
    return committed_;
}
