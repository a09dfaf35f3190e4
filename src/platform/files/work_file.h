#pragma once
// A file written beside the one it will replace, in the manner of a lock file: created new
// (never through a link of that name), written, closed, flushed, and then either committed in
// the target's place or, on every other path, removed when it goes. The caller never cleans up.
#include <cstdio>
#include <string>

class WorkFile {
public:
    // Creates path new for writing in binary mode; anything already under that name makes it
    // fail, so the file written is always this object's own.
    explicit WorkFile(std::string path);
    // Removes the file unless it was committed; closes it first if it is still open.
    ~WorkFile();
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;

    // The open stream to write to; nullptr when the file could not be created.
    std::FILE* stream() const { return stream_; }
    const std::string& path() const { return path_; }

    // Closes the file, its bytes handed to the system (see CloseStartingWrite). True only if
    // every write and the close worked.
    bool Close();

    // Forces the closed file's bytes to the disk (see FlushFile). True only if that worked.
    bool Flush() const;

    // Puts the closed file in target's place in one step (MoveIntoPlace): at every moment
    // target names either its own file or this one. Flushes nothing: the caller decides when
    // the names reach the disk. False when the file is still open or the rename fails; the
    // file is then removed when the object goes.
    bool CommitAs(const std::string& target);

private:
    std::string path_;
    std::FILE* stream_ = nullptr;
    bool created_ = false;
    bool committed_ = false;
};
