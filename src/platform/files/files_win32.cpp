#include "platform/files/files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cctype>
#include <vector>

#include "platform/files/directory_listing.h"
#include "platform/registry/paths.h"
#include "platform/files/refusals_win32.h"
#include "platform/files/retry.h"
#include "platform/text/wide_win32.h"

namespace {

DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

bool IsGone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The names GetTempFileNameW gives with the program's prefix: "orv", up to four hexadecimal
// digits, ".tmp".
constexpr wchar_t kOwnPrefix[] = L"orv";

bool IsOwnTemporaryName(const std::string& name) {
    if (name.size() < 8 || name.size() > 11 || !MatchesWildcard(name, "orv*.tmp")) return false;
    for (std::size_t i = 3; i + 4 < name.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

// A new, empty file of the program's own in directory; empty when none can be made.
std::wstring OwnTemporaryFile(const std::wstring& directory) {
    wchar_t name[MAX_PATH + 1] = {};
    if (GetTempFileNameW(directory.c_str(), kOwnPrefix, 0, name) == 0) return std::wstring();
    return name;
}

// Makes a Win32 call, waiting out a scanner's brief hold on target. GetLastError tells the
// last attempt's error afterwards.
template <typename Call>
bool Retried(Call call, const std::wstring& target, bool accessDeniedMayPass = true) {
    const unsigned long error = RetryWhileRefused(
        [&]() -> unsigned long {
            if (call()) return 0;
            const DWORD failed = GetLastError();
            return failed != 0 ? failed : ERROR_GEN_FAILURE;
        },
        [&](unsigned long failed) {
            return RefusedForAMoment(static_cast<DWORD>(failed), target, accessDeniedMayPass);
        },
        [](unsigned ms) { Sleep(ms); });
    SetLastError(static_cast<DWORD>(error));
    return error == 0;
}

// A stream without a buffer of its own: saves are read and written in large pieces, straight
// from and into the filter's buffers.
std::FILE* StreamOf(HANDLE handle, int flags, const char* mode) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, mode);
    if (stream == nullptr) {
        _close(fd);
        return nullptr;
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

bool CopyContents(HANDLE in, HANDLE out) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            return false;
        }
        if (got == 0) return true;
        DWORD written = 0;
        if (!WriteFile(out, buffer.data(), got, &written, nullptr) || written != got) return false;
    }
}

// Wine, unlike Windows, follows a Unix symbolic link where a program deletes or renames a name:
// DeleteFile on a link deletes the file it points to, which may be anyone's, and keeps the
// link; a rename whose source is the link moves that file instead. Only a rename's destination
// is never followed. Wine's ntdll says who it is.
bool NamesMayFollowLinks() {
    static const bool underWine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return underWine;
}

// Takes the name away by renaming an empty file of the program's own over it and deleting that
// file: never the file a link of that name points to, and no room needed on the disk. A run
// stopped between the two steps leaves the empty file under the name (next to nothing of the
// player's: the file was going), or an orvXXXX.tmp beside it, which the next run removes.
void RemoveByRenamingOver(const std::string& path) {
    const std::wstring name = Wide(path);
    const std::wstring empty = OwnTemporaryFile(Wide(DirectoryOf(path)));
    if (empty.empty()) return;
    if (Retried([&] { return MoveFileExW(empty.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING); },
                name)) {
        Retried([&] { return DeleteFileW(name.c_str()); }, name);
    } else {
        DeleteFileW(empty.c_str());
    }
}

// Opens an existing file sharing reads only, waiting out a passing refusal; the error is kept
// for the caller when it fails.
HANDLE OpenExisting(const std::wstring& wide, DWORD access) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    Retried(
        [&] {
            handle = CreateFileW(wide.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            return handle != INVALID_HANDLE_VALUE;
        },
        wide);
    return handle;
}

}  // namespace

// Access denied is a passing refusal only for a file that is neither read-only nor a
// directory: those two are refused for good.
bool RefusedForAMoment(DWORD error, const std::wstring& target, bool accessDeniedMayPass) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return true;
    if (error != ERROR_ACCESS_DENIED || !accessDeniedMayPass) return false;
    const DWORD attributes = Attributes(target);
    return attributes == INVALID_FILE_ATTRIBUTES ||
           (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

bool IsDirectory(const std::string& path) {
    const DWORD attributes = Attributes(Wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Exists(const std::string& path) { return Attributes(Wide(path)) != INVALID_FILE_ATTRIBUTES; }

namespace {

// The file's volume and index, opened for its attributes only, whoever holds it open.
bool IdentityOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
    const HANDLE handle =
        CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool got = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    return got;
}

}  // namespace

bool SameFile(const std::string& one, const std::string& other) {
    BY_HANDLE_FILE_INFORMATION a, b;
    return IdentityOf(one, a) && IdentityOf(other, b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

OpenResult OpenForReading(const std::string& path, ReadStream& opened) {
    const std::wstring wide = Wide(path);
    // Sharing reads only: a save the game (or anyone) has open for writing may be half written,
    // and is not read until the writer lets go; while it is read, nobody can start writing it.
    const HANDLE handle = OpenExisting(wide, GENERIC_READ);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (IsGone(error)) return OpenResult::Missing;
        // A directory cannot be opened as a file: it is no save, its slot is empty.
        return IsDirectory(path) ? OpenResult::Missing : OpenResult::Failed;
    }
    // Only a file on a disk is a save; under Wine a FIFO of that name opens as a pipe.
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &information)) {
        CloseHandle(handle);
        return OpenResult::Missing;
    }
    std::FILE* stream = StreamOf(handle, _O_RDONLY, "rb");
    if (stream == nullptr) return OpenResult::Failed;
    opened.stream_ = stream;
    opened.readOnly_ = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return OpenResult::Opened;
}

std::FILE* CreateNewFile(const std::string& path) {
    const HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    std::FILE* stream = StreamOf(handle, _O_WRONLY, "wb");
    if (stream == nullptr) DeleteFileW(Wide(path).c_str());
    return stream;
}

bool IsReadOnly(const std::string& path) {
    const DWORD attributes = Attributes(Wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Windows offers no request to start writing a file out early: the bytes go to the disk at
// FlushFile.
bool CloseStartingWrite(std::FILE* stream) {
    const bool ok = std::fflush(stream) == 0 && !std::ferror(stream);
    return std::fclose(stream) == 0 && ok;
}

// On Windows a deletion takes the name away in one step, a link's too, and needs no room on the
// disk: at no moment is anything but the file under its name. Under Wine the name is renamed
// over first (see above).
bool RemoveFile(const std::string& path) {
    const std::wstring wide = Wide(path);
    const DWORD attributes = Attributes(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES) return IsGone(GetLastError());
    // Windows deletes neither; Wine's rename would replace a read-only file.
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return false;
    if (NamesMayFollowLinks()) {
        RemoveByRenamingOver(path);
    } else {
        Retried([&] { return DeleteFileW(wide.c_str()); }, wide);
    }
    // Under UAC virtualization the VirtualStore's copy may have gone while the file in the real
    // folder shows through under the same name.
    return Attributes(wide) == INVALID_FILE_ATTRIBUTES && IsGone(GetLastError());
}

bool RemoveOwnFile(const std::string& path) {
    const std::wstring wide = Wide(path);
    return Retried([&] { return DeleteFileW(wide.c_str()); }, wide) || IsGone(GetLastError());
}

// Only Wine's removals make temporary files (see RemoveByRenamingOver); elsewhere the folder is
// not even read.
void RemoveOwnLeftovers(const std::string& directory) {
    if (!NamesMayFollowLinks()) return;
    for (const DirectoryEntry& entry : ListDirectory(directory)) {
        if (!entry.isDirectory && IsOwnTemporaryName(entry.name)) RemoveFile(directory + entry.name);
    }
}

LinkResult LinkFile(const std::string& existing, const std::string& newName) {
    const std::wstring wideExisting = Wide(existing);
    const std::wstring wideNew = Wide(newName);
    // Access denied is how Wine says a volume has no hard links: not worth waiting out, the
    // backup is copied instead.
    if (Retried([&] { return CreateHardLinkW(wideNew.c_str(), wideExisting.c_str(), nullptr); },
                wideExisting, false)) {
        return LinkResult::Linked;
    }
    const DWORD error = GetLastError();
    if (Attributes(wideNew) != INVALID_FILE_ATTRIBUTES || error == ERROR_ALREADY_EXISTS ||
        error == ERROR_FILE_EXISTS) {
        return LinkResult::DestinationExists;
    }
    // FAT volumes refuse hard links: Windows says not supported, Wine access denied.
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
        error == ERROR_ACCESS_DENIED) {
        return LinkResult::Unsupported;
    }
    return LinkResult::Failed;
}

bool CopyFileNoReplace(const std::string& from, const std::string& to) {
    // Written through a handle of its own rather than CopyFile, which would carry a read-only
    // attribute over and leave a copy that can be neither flushed nor removed.
    const std::wstring wideTo = Wide(to);
    const HANDLE in = CreateFileW(Wide(from).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in == INVALID_HANDLE_VALUE) return false;
    HANDLE out = INVALID_HANDLE_VALUE;
    Retried(
        [&] {
            out = CreateFileW(wideTo.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
            return out != INVALID_HANDLE_VALUE;
        },
        wideTo);
    if (out == INVALID_HANDLE_VALUE) {
        CloseHandle(in);
        return false;
    }
    bool ok = CopyContents(in, out);
    CloseHandle(in);
    ok = CloseHandle(out) && ok;
    if (!ok) DeleteFileW(wideTo.c_str());
    return ok;
}

// What Windows guarantees here, in the words of its documentation: MoveFileEx replaces the
// name in one step. MOVEFILE_WRITE_THROUGH is documented only for a move done as a copy and a
// delete, across volumes, which never happens within the game folder; for a rename it promises
// nothing.
bool MoveIntoPlace(const std::string& from, const std::string& to) {
    const std::wstring wideFrom = Wide(from);
    const std::wstring wideTo = Wide(to);
    return Retried(
        [&] {
            return MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        },
        wideTo);
}

// FlushFileBuffers is documented to write the file's buffered data to the device, and to tell
// when it could not; it needs a handle with write access.
bool FlushFile(const std::string& path) {
    const HANDLE handle = OpenExisting(Wide(path), GENERIC_WRITE);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool flushed = FlushFileBuffers(handle) != 0;
    return CloseHandle(handle) != 0 && flushed;
}

std::vector<bool> FlushFilesIn(const std::string&, const std::vector<std::string>& paths) {
    std::vector<bool> flushed;
    for (const std::string& path : paths) flushed.push_back(FlushFile(path));
    return flushed;
}

bool MayBeReplaced(const std::string& path) {
    const DWORD attributes = Attributes(Wide(path));
    return attributes == INVALID_FILE_ATTRIBUTES ||
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

// Windows documents FlushFileBuffers for files and volumes (the latter for administrators
// only), not for folders: there is nothing a program may call to put the folder's new names on
// the disk. What makes them last there is the file system's own order: NTFS writes every change
// of names to its journal in the order they were made, and a restart replays the journal up to
// where it reached the disk. So a link made before a rename is on the disk whenever the rename
// is; a power cut loses only the last changes, and brings back saves as they were, whole, their
// backups beside them.
bool FlushDirectory(const std::string&) { return true; }
