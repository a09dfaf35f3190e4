#pragma once
// The file operations a save rewrite needs, each reporting plainly whether it worked so the
// caller can keep the player's save safe and say what went wrong. Paths are UTF-8.
// Both systems: a rename replaces its target in one step, a link is a second name of one file,
// a flush puts bytes on the disk (natively a folder's names too). Windows refuses what Linux
// and Wine allow: to rename over, or delete, a read-only file or one open without sharing its
// deletion, and for a moment a file a scanner holds (waited out, see retry.h); it has no call
// that flushes a folder. Wine follows a symbolic link where it deletes or renames a name.
#include <cstdio>
#include <string>
#include <vector>

// True if path names an existing directory.
bool IsDirectory(const std::string& path);

// True if anything at all is under the name: a file, a folder, a link (whether or not it leads
// anywhere).
bool Exists(const std::string& path);

// True if both names are of one file: natively the same device and inode, on Windows the same
// volume and file index (a hard link of the other, say). False when either cannot be looked at.
bool SameFile(const std::string& one, const std::string& other);

enum class OpenResult {
    Opened,
    Missing,  // no file of that name, or one that is no regular file (a directory; natively a
              // FIFO, socket or device, which are never opened)
    Failed,   // it exists but cannot be opened: held by another program, no permission
};

// An existing file, open for reading, which closes itself when it goes. Only ever read: nothing
// of the player's can be lost by closing it.
class ReadStream {
public:
    ReadStream() = default;
    ~ReadStream() { Close(); }
    ReadStream(const ReadStream&) = delete;
    ReadStream& operator=(const ReadStream&) = delete;

    // The stream; nullptr until a file is opened into it, and after Close.
    std::FILE* stream() const { return stream_; }
    // Marked read-only: Windows refuses to replace or delete it.
    bool readOnly() const { return readOnly_; }
    // Closes it now, before it goes: Windows renames no file that is open without sharing its
    // deletion.
    void Close() {
        if (stream_ != nullptr) std::fclose(stream_);
        stream_ = nullptr;
    }

private:
    friend OpenResult OpenForReading(const std::string& path, ReadStream& opened);
    std::FILE* stream_ = nullptr;
    bool readOnly_ = false;
};

// Opens an existing file for reading in binary mode into opened, which must hold none; opened
// is set only when Opened. The stream has no buffer of its own: it is read in large pieces,
// straight into the reader's.
OpenResult OpenForReading(const std::string& path, ReadStream& opened);

// Creates a new file for writing in binary mode. Fails if anything of that name exists, a
// symbolic link included: the file written is always the program's own. The stream has no
// buffer of its own: it is written in large pieces, straight from the writer's.
std::FILE* CreateNewFile(const std::string& path);

// True if the file is marked read-only: Windows refuses to replace or delete it.
bool IsReadOnly(const std::string& path);

// Hands the stream's bytes to the system, asks it to start writing them to the disk, and closes
// the stream, whatever fails on the way. True only if every step worked and no write to the
// stream had failed before. The bytes are not yet sure to be on the disk: FlushFile puts them
// there, and waits less for the early start (natively; Windows has no such request).
bool CloseStartingWrite(std::FILE* stream);

// Deletes a file; never a directory, never the file a symbolic link of that name points to. True
// only if nothing is there under that name afterwards: under UAC virtualization a deletion may
// take away the VirtualStore's copy while the file in the real folder shows through again. On
// Windows and natively a deletion is one step. Under Wine, whose deletions follow links, an
// empty file of the program's own is renamed over the name first: a run stopped there leaves
// it under the name, or beside it as a temporary file, which RemoveOwnLeftovers takes away.
bool RemoveFile(const std::string& path);

// Takes away a name this run gave a file itself: a work file it created, a second name it made
// with LinkFile. One deletion on every platform: what stands under the name is the program's
// own file, no link of anyone's, so Wine's following of links cannot reach anything else, and
// no rename is needed (one that would fail where renames fail). True if the name is gone.
bool RemoveOwnFile(const std::string& path);

// Takes away from directory (which ends in a path separator) the temporary files of the
// program's own that a RemoveFile stopped in the middle left there (only Wine's removals make
// any); nothing else. Reads the folder only where there can be such files.
void RemoveOwnLeftovers(const std::string& directory);

enum class LinkResult {
    Linked,             // newName is a second name of existing
    DestinationExists,  // newName is taken; nothing changed
    Unsupported,        // the file system has no hard links (FAT, exFAT)
    Failed,
};

// Gives the file at existing a second name, newName, in the same directory. The new name is
// not flushed (see FlushDirectory).
LinkResult LinkFile(const std::string& existing, const std::string& newName);

// Copies from to a new file to, with normal attributes. Fails without touching an existing
// file at to, and takes away its own part-made copy when the copy fails. The copy's bytes are
// not flushed (see FlushFile).
bool CopyFileNoReplace(const std::string& from, const std::string& to);

// Puts the file at from in the place of the file at to in one step: at every moment to names
// either the old file or the new one. The new name is not flushed (see FlushDirectory).
bool MoveIntoPlace(const std::string& from, const std::string& to);

// Forces the bytes of the closed file at path to the disk. True only if that worked.
bool FlushFile(const std::string& path);

// Forces to the disk the bytes of the closed files at paths, all in directory, whoever wrote
// them and when. Natively one syncfs of the directory's file system, however many files there
// are (Linux reports a failed write through it since 5.8); on Windows, where a program may flush
// no volume, each file's FlushFileBuffers. Gives, for each path, whether its bytes are surely
// on the disk. No call at all for no paths.
std::vector<bool> FlushFilesIn(const std::string& directory,
                               const std::vector<std::string>& paths);

// False if path names a folder, or a file marked read-only: Windows renames nothing over
// either (Wine would replace the file). True if nothing is there.
bool MayBeReplaced(const std::string& path);

// Records the directory's names on disk (the links, renames and removals made in it since its
// last flush), where the platform lets a program do so: natively fsync on the directory. On
// Windows there is no such call, and nothing is done (see files_win32.cpp for what makes the
// names last there).
bool FlushDirectory(const std::string& directory);
