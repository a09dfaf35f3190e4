#pragma once
// The file operations a save rewrite needs, each reporting plainly whether it worked so the
// caller can keep the player's save safe and say what went wrong. Paths are UTF-8.
#include <cstdio>
#include <string>

// True if path names an existing directory.
bool IsDirectory(const std::string& path);

// True if anything at all is under the name: a file, a folder, a link (whether or not it leads
// anywhere).
bool Exists(const std::string& path);

enum class OpenResult {
    Opened,
    Missing,  // no file of that name, or one that is no regular file (a directory; natively a
              // FIFO, socket or device, which are never opened)
    Failed,   // it exists but cannot be opened: held by another program, no permission
};

// An existing file, open for reading.
struct ReadStream {
    std::FILE* stream = nullptr;
    bool readOnly = false;  // marked read-only: Windows refuses to replace or delete it
};

// Opens an existing file for reading in binary mode; opened is set only when Opened. The
// stream has no buffer of its own: it is read in large pieces, straight into the reader's.
OpenResult OpenForReading(const std::string& path, ReadStream& opened);

// Creates a new file for writing in binary mode. Fails if anything of that name exists, a
// symbolic link included: the file written is always the program's own. The stream has no
// buffer of its own: it is written in large pieces, straight from the writer's.
std::FILE* CreateNewFile(const std::string& path);

// True if the file is marked read-only: Windows refuses to replace or delete it.
bool IsReadOnly(const std::string& path);

// Flushes the stream, forces its bytes to the disk and closes it, whatever fails on the way.
// True only if every step worked and no write to the stream had failed before.
bool CloseDurably(std::FILE* stream);

// Deletes a file; never a directory, never the file a symbolic link of that name points to. True
// only if nothing is there under that name afterwards: under UAC virtualization a deletion may
// take away the VirtualStore's copy while the file in the real folder shows through again. On
// Windows and natively a deletion is one step. Under Wine, whose deletions follow links, an
// empty file of the program's own is renamed over the name first: a run stopped there leaves
// it under the name, or beside it as a temporary file, which the first removal or creation of
// the next run in that folder takes away.
bool RemoveFile(const std::string& path);

// Takes away a name this run gave a file itself: a work file it created, a second name it made
// with LinkFile. One deletion on every platform: what stands under the name is the program's
// own file, no link of anyone's, so Wine's following of links cannot reach anything else, and
// no rename is needed (one that would fail where renames fail). True if the name is gone.
bool RemoveOwnFile(const std::string& path);

enum class LinkResult {
    Linked,             // newName is a second name of existing, recorded on disk
    DestinationExists,  // newName is taken; nothing changed
    Unsupported,        // the file system has no hard links (FAT, exFAT)
    Failed,
};

// Gives the file at existing a second name, newName, in the same directory.
LinkResult LinkFile(const std::string& existing, const std::string& newName);

// Copies from to a new file to, with normal attributes, flushed to disk. Fails without touching
// an existing file at to, and leaves nothing behind at to when the copy fails.
bool CopyFileNoReplace(const std::string& from, const std::string& to);

// Puts the file at from in the place of the file at to in one step: at every moment to names
// either the old file or the new one. Natively the new name reaches the disk with the next
// FlushDirectory. Windows documents no way for a program to make a rename durable: after a
// power cut right after it, to may name the old file again, whole.
bool MoveIntoPlace(const std::string& from, const std::string& to);

// Records the directory's names on disk (the replaces made in it since the last flush), where
// the platform lets a program do so: natively fsync on the directory; on Windows nothing.
bool FlushDirectory(const std::string& directory);
