#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool CopyContents(int in, int out) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(got))) return false;
    }
}

}  // namespace

bool IsDirectory(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Wine shows a file without any write permission as read-only, and makes a file read-only by
// taking them away.
bool HasNoWritePermission(const struct stat& status) {
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool SameFile(const std::string& one, const std::string& other) {
    struct stat a, b;
    return stat(one.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool Exists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

OpenResult OpenForReading(const std::string& path, ReadStream& opened) {
    // Only a regular file is a save. Anything else is never opened: a FIFO would block the
    // open for ever, and a device may act on being opened.
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? OpenResult::Missing : OpenResult::Failed;
    }
    if (!S_ISREG(status.st_mode)) return OpenResult::Missing;
    // Not blocking, should a FIFO have taken the name since the stat; on a regular file the
    // flag changes nothing.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? OpenResult::Missing : OpenResult::Failed;
    // The name may have been swapped for something else since the stat.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return OpenResult::Missing;
    }
    std::FILE* stream = fdopen(fd, "rb");
    if (stream == nullptr) {
        close(fd);
        return OpenResult::Failed;
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);
    opened.stream_ = stream;
    opened.readOnly_ = HasNoWritePermission(status);
    return OpenResult::Opened;
}

std::FILE* CreateNewFile(const std::string& path) {
    // "x": O_EXCL, which never follows a link of that name either; "e": O_CLOEXEC.
    std::FILE* stream = std::fopen(path.c_str(), "wbxe");
    if (stream != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

bool IsReadOnly(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && HasNoWritePermission(status);
}

// Started now, the writing of every save's corrected bytes goes on while the next save is
// corrected, and the flushes that follow find them written: the file system then records them
// in a few journal commits rather than one a save.
bool CloseStartingWrite(std::FILE* stream) {
    const bool ok = std::fflush(stream) == 0 && !std::ferror(stream) &&
                    sync_file_range(fileno(stream), 0, 0, SYNC_FILE_RANGE_WRITE) == 0;
    return std::fclose(stream) == 0 && ok;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }

bool RemoveOwnFile(const std::string& path) { return RemoveFile(path); }

// Natively a removal is one unlink, which never follows a link: it leaves nothing behind.
void RemoveOwnLeftovers(const std::string&) {}

LinkResult LinkFile(const std::string& existing, const std::string& newName) {
    if (link(existing.c_str(), newName.c_str()) == 0) return LinkResult::Linked;
    switch (errno) {
        case EEXIST: return LinkResult::DestinationExists;
        case EPERM:
        case EOPNOTSUPP:
        case ENOSYS: return LinkResult::Unsupported;
        default: return LinkResult::Failed;
    }
}

bool CopyFileNoReplace(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = CopyContents(in, out);
    close(in);
    ok = close(out) == 0 && ok;
    if (!ok) unlink(to.c_str());
    return ok;
}

bool MoveIntoPlace(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

namespace {

// fsync on a descriptor opened for reading: Linux flushes the file (or folder) whatever the
// descriptor's mode.
bool FlushPath(const std::string& path, int flags) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) return false;
    const bool flushed = fsync(fd) == 0;
    return close(fd) == 0 && flushed;
}

}  // namespace

bool FlushFile(const std::string& path) { return FlushPath(path, O_NOFOLLOW); }

// One flush of the whole file system costs what one file's does: each fsync, even of a file
// whose bytes are on the disk already, makes the disk empty its cache.
std::vector<bool> FlushFilesIn(const std::string& directory,
                               const std::vector<std::string>& paths) {
    if (paths.empty()) return {};
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool flushed = fd >= 0 && syncfs(fd) == 0;
    if (fd >= 0) flushed = close(fd) == 0 && flushed;
    return std::vector<bool>(paths.size(), flushed);
}

bool MayBeReplaced(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return true;
    return !S_ISDIR(status.st_mode) && !HasNoWritePermission(status);
}

bool FlushDirectory(const std::string& directory) { return FlushPath(directory, O_DIRECTORY); }
