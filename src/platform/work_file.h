#pragma once
// A file written beside the one it will replace, in the manner of a lock file: created new
// (never through a link of that name), written, closed durably, and then either committed in
// the target's place or, on every other path, removed when it goes. The caller never cleans up.
#include <cstdio>
#include <string>

enum class SecondName {
    Linked,  // a hard link: both names name one file
    Copied,  // the volume has no hard links: a copy, flushed to disk
    Failed,  // nothing under newName but what was there (an older file may have given way)
};

// Gives the file at existing the second name newName in the same folder, recorded on disk where
// the platform allows: a hard link or, where the volume has none, a flushed copy. A file already
// under newName gives way first. With copyVia, a copy is written under that name first and
// then renamed to newName, so that newName never holds part of a copy.
SecondName MakeSecondName(const std::string& existing, const std::string& newName,
                          const std::string& copyVia = std::string());

class WorkFile {
public:
    // Creates path new for writing in binary mode. A file of that name left by a run that
    // stopped gives way first: the file written is always this object's own.
    explicit WorkFile(std::string path);
    // Removes the file unless it was committed; closes it first if it is still open.
    ~WorkFile();
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;

    // The open stream to write to; nullptr when the file could not be created.
    std::FILE* stream() const { return stream_; }
    const std::string& path() const { return path_; }

    // Flushes the file to the disk and closes it (see CloseDurably). True only if every write,
    // the flush and the close worked.
    bool CloseDurably();

    // Puts the closed file in target's place, keeping target's file as backup: backup first
    // becomes a second name of it (or, where the file system has no links, a flushed copy; an
    // older backup gives way), then this file takes target's name in one step. At every moment
    // target names either its own file or this one. False when either step fails: target stays
    // as it was, and a backup name that was only a second name of it is taken away again (the
    // game rewrites its save in place, which would change such a backup with it).
    bool CommitKeepingBackup(const std::string& target, const std::string& backup);

private:
    std::string path_;
    std::FILE* stream_ = nullptr;
    bool created_ = false;
    bool committed_ = false;
};
