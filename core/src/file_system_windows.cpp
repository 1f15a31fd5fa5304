// FileSystem on Windows: the same POSIX-shaped calls as on Linux, carried out with Win32
// calls on handles. A descriptor is a C runtime descriptor over a Win32 handle, so that
// OwnedFd closes it as anywhere else. Paths are UTF-8 up to here and UTF-16 beyond.
//
// What keeps the save's guarantees on Windows:
// - Every file is opened with FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE:
//   other programs can read it while we save, and its backup can be renamed and removed
//   while open.
// - The file is rewritten in place after its backup (files.cpp), never replaced by
//   another file (ReplaceFileW or a rename would give it a new file ID and cut its hard
//   links): its ID, hard links, attributes and security stay as they are.
// - fsync is FlushFileBuffers. A folder cannot be flushed: that call answers EINVAL,
//   which the save takes as "nothing more to do", as on Linux file systems without it.
// - flock is LockFileEx on one byte far past any file's end: Windows locks are
//   mandatory, so a lock on the content would stop other programs from reading it.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "file_platform.hpp"
#include "tessavin/file_system.hpp"
#include "tessavin/files.hpp"
#include "tessavin/text.hpp"

namespace tessavin {
namespace {

// The Win32 error behind the last errno that this thread's file calls set, so that the
// message shown is the system's own, with its number.
thread_local DWORD last_windows_error = 0;
thread_local int last_mapped_errno = 0;

int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_PRIVILEGE_NOT_HELD:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_LOCK_VIOLATION:
        case ERROR_IO_PENDING:
            return EWOULDBLOCK;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_PARAMETER:
            return EINVAL;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return EOPNOTSUPP;
        case ERROR_CANT_RESOLVE_FILENAME:
            return ELOOP;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return EPIPE;
        default:
            return EIO;
    }
}

// Sets errno from a Win32 error and answers -1.
int fail(DWORD error) {
    last_windows_error = error;
    last_mapped_errno = errno_of(error);
    errno = last_mapped_errno;
    return -1;
}

int fail_last() {
    return fail(GetLastError());
}

// A failure that has no Win32 error: the C runtime's message.
int fail_errno(int error) {
    last_windows_error = 0;
    errno = error;
    return -1;
}

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        text.data(), length);
    return text;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), text.data(),
                        length, nullptr, nullptr);
    return text;
}

// The folders opened as descriptors, by descriptor: a Win32 path is always whole.
std::mutex folders_mutex;
std::map<int, std::string> folder_paths;
// Every descriptor's path as opened, for path_of when the system cannot say (wine, for
// paths longer than MAX_PATH).
std::map<int, std::wstring> opened_paths;

std::optional<std::string> folder_path(int folder) {
    if (folder == AT_FDCWD) return std::string();
    const std::lock_guard lock(folders_mutex);
    const auto found = folder_paths.find(folder);
    if (found == folder_paths.end()) return std::nullopt;
    return found->second;
}

// The UTF-16 path of `path` in `folder`; empty (errno set) when it cannot be made.
std::wstring full_path(int folder, const char* path) {
    const auto base = folder_path(folder);
    if (!base) {
        fail_errno(EBADF);
        return {};
    }
    std::string joined = path;
    const bool absolute = joined.size() >= 2 && (joined[1] == ':' || joined.starts_with("\\\\") ||
                                                 joined.starts_with("//"));
    if (!base->empty() && !absolute) {
        joined = *base + (base->ends_with('/') || base->ends_with('\\') ? "" : "\\") + joined;
    }
    auto text = wide(joined);
    if (text.empty()) {
        fail_errno(joined.empty() ? ENOENT : EILSEQ);
        return text;
    }
    // Whole and in the "\\?\" form, which is not held to MAX_PATH characters.
    if (text.starts_with(L"\\\\?\\")) return text;
    const DWORD length = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    if (length == 0) return text;
    std::wstring whole(length, L'\0');
    const DWORD made = GetFullPathNameW(text.c_str(), length, whole.data(), nullptr);
    if (made == 0 || made >= length) return text;
    whole.resize(made);
    if (whole.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + whole.substr(2);
    return L"\\\\?\\" + whole;
}

HANDLE handle_of(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The byte that flock locks: past any real file's end (see above).
constexpr std::uint64_t kLockOffset = 1ull << 62;

bool is_symlink(const BY_HANDLE_FILE_INFORMATION& info, HANDLE handle) {
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
           tag.ReparseTag == IO_REPARSE_TAG_SYMLINK;
}

timespec timespec_of(const FILETIME& time) {
    // 100 ns ticks since 1601 to nanoseconds since 1970.
    const std::int64_t ticks =
        (static_cast<std::int64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime) -
        116444736000000000LL;
    timespec result{};
    result.tv_sec = static_cast<time_t>(ticks / 10'000'000);
    result.tv_nsec = static_cast<long>(ticks % 10'000'000 * 100);
    if (result.tv_nsec < 0) {
        result.tv_nsec += 1'000'000'000;
        --result.tv_sec;
    }
    return result;
}

std::uint64_t volume_serial_of(HANDLE handle);

int status_of(HANDLE handle, FileStatus& status) {
    status = FileStatus{};
    const DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_PIPE) {
        status.st_mode = _S_IFIFO;
        return 0;
    }
    if (type == FILE_TYPE_CHAR) {
        status.st_mode = _S_IFCHR;
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return fail_last();
    status.st_dev = info.dwVolumeSerialNumber;
    if (status.st_dev == 0) {
        // Some handles (wine: those opened for writing) answer no volume serial number:
        // the one of the volume that the file's path starts with.
        status.st_dev = volume_serial_of(handle);
    }
    status.st_ino = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    status.st_nlink = info.nNumberOfLinks;
    status.st_size = static_cast<std::int64_t>(
        static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
    const bool read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (is_symlink(info, handle)) {
        status.st_mode = S_IFLNK | 0777;
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        status.st_mode = _S_IFDIR | 0755;
    } else {
        status.st_mode = _S_IFREG | (read_only ? 0444 : 0644);
    }
    status.st_mtim = timespec_of(info.ftLastWriteTime);
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        FILETIME changed{static_cast<DWORD>(basic.ChangeTime.QuadPart),
                         static_cast<DWORD>(basic.ChangeTime.QuadPart >> 32)};
        status.st_ctim = timespec_of(changed);
    } else {
        status.st_ctim = status.st_mtim;
    }
    return 0;
}

std::uint64_t volume_serial_of(HANDLE handle) {
    std::wstring path(32768, L'\0');  // the longest path Windows has
    const DWORD length = GetFinalPathNameByHandleW(
        handle, path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_DOS);
    if (length < 3 || length >= path.size()) return 0;
    std::wstring_view whole(path.data(), length);
    if (whole.starts_with(L"\\\\?\\")) whole.remove_prefix(4);
    if (whole.size() < 3 || whole[1] != L':') return 0;
    const std::wstring root = std::wstring(whole.substr(0, 2)) + L"\\";
    DWORD serial = 0;
    if (!GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
        return 0;
    }
    return serial;
}

// Opens for looking only: attributes, never content, any kind of file.
HANDLE open_to_look(const std::wstring& path, bool follow) {
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                       nullptr);
}

}  // namespace

int FileSystem::openat(int folder, const char* path, int flags, mode_t mode) {
    const auto wide_path = full_path(folder, path);
    if (wide_path.empty()) return -1;
    const int access_mode = flags & (O_RDONLY | O_WRONLY | O_RDWR);
    DWORD access = GENERIC_READ;
    if (access_mode == O_WRONLY) access = GENERIC_WRITE;
    if (access_mode == O_RDWR) access = GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    if (flags & O_CREAT) disposition = (flags & O_EXCL) ? CREATE_NEW : OPEN_ALWAYS;
    DWORD attributes = FILE_FLAG_BACKUP_SEMANTICS;
    if (flags & O_NOFOLLOW) attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
    if ((flags & O_CREAT) && (mode & 0200) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    if (flags & O_DIRECTORY) access = FILE_READ_ATTRIBUTES;
    HANDLE handle = CreateFileW(wide_path.c_str(), access, kShareAll, nullptr, disposition,
                                attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return fail_last();
    BY_HANDLE_FILE_INFORMATION info{};
    const bool looked =
        GetFileType(handle) != FILE_TYPE_DISK || GetFileInformationByHandle(handle, &info);
    const bool directory = looked && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    int refused = 0;
    if ((flags & O_NOFOLLOW) && is_symlink(info, handle)) {
        refused = ELOOP;
    } else if ((flags & O_DIRECTORY) && !directory) {
        refused = ENOTDIR;
    } else if (directory && access_mode != O_RDONLY) {
        refused = EISDIR;
    }
    if (refused != 0) {
        CloseHandle(handle);
        return fail_errno(refused);
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                   (access_mode == O_RDONLY ? _O_RDONLY : 0) | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return fail_errno(EMFILE);
    }
    // A descriptor number is used again once closed: a folder's entry is made anew
    // or dropped each time its number comes back.
    const std::lock_guard lock(folders_mutex);
    if (flags & O_DIRECTORY) {
        folder_paths[fd] = narrow(wide_path);
    } else {
        folder_paths.erase(fd);
    }
    opened_paths[fd] = wide_path;
    return fd;
}

ssize_t FileSystem::read(int fd, void* bytes, std::size_t size) {
    DWORD got = 0;
    const auto asked = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!ReadFile(handle_of(fd), bytes, asked, &got, nullptr)) {
        const DWORD error = GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
        if (error == ERROR_INVALID_FUNCTION) return fail_errno(EISDIR);
        return fail(error);
    }
    return static_cast<ssize_t>(got);
}

ssize_t FileSystem::write(int fd, const void* bytes, std::size_t size) {
    DWORD written = 0;
    const auto asked = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!WriteFile(handle_of(fd), bytes, asked, &written, nullptr)) return fail_last();
    return static_cast<ssize_t>(written);
}

ssize_t FileSystem::pwrite(int fd, const void* bytes, std::size_t size, off_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD written = 0;
    const auto asked = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!WriteFile(handle_of(fd), bytes, asked, &written, &at)) return fail_last();
    return static_cast<ssize_t>(written);
}

int FileSystem::fsync(int fd) {
    if (folder_path(fd) && fd != AT_FDCWD) return fail_errno(EINVAL);
    if (!FlushFileBuffers(handle_of(fd))) return fail_last();
    return 0;
}

int FileSystem::ftruncate(int fd, off_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (!SetFileInformationByHandle(handle_of(fd), FileEndOfFileInfo, &end, sizeof end)) {
        return fail_last();
    }
    return 0;
}

int FileSystem::reserve(int, off_t) {
    // Setting the allocation size below the file's size would cut it: the writes
    // themselves find out whether the disk has room.
    return fail_errno(EOPNOTSUPP);
}

int FileSystem::flock(int fd, int operation) {
    HANDLE handle = handle_of(fd);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(kLockOffset);
    at.OffsetHigh = static_cast<DWORD>(kLockOffset >> 32);
    if (operation & LOCK_UN) {
        if (!UnlockFileEx(handle, 0, 1, 0, &at)) return fail_last();
        return 0;
    }
    DWORD lock_flags = (operation & LOCK_EX) ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (operation & LOCK_NB) lock_flags |= LOCKFILE_FAIL_IMMEDIATELY;
    // A second lock through the same handle would wait for the first: changing the
    // kind of lock lets go of the one held, as flock does.
    UnlockFileEx(handle, 0, 1, 0, &at);
    if (!LockFileEx(handle, lock_flags, 0, 1, 0, &at)) return fail_last();
    return 0;
}

int FileSystem::fstat(int fd, FileStatus& info) {
    if (const auto folder = folder_path(fd); folder && fd != AT_FDCWD) {
        return fstatat(AT_FDCWD, folder->c_str(), info, 0);
    }
    return status_of(handle_of(fd), info);
}

int FileSystem::fstatat(int folder, const char* path, FileStatus& info, int flags) {
    const auto wide_path = full_path(folder, path);
    if (wide_path.empty()) return -1;
    HANDLE handle = open_to_look(wide_path, (flags & AT_SYMLINK_NOFOLLOW) == 0);
    if (handle == INVALID_HANDLE_VALUE) return fail_last();
    const int result = status_of(handle, info);
    CloseHandle(handle);
    return result;
}

int FileSystem::renameat2(int folder, const char* from, const char* to, unsigned flags) {
    const auto wide_from = full_path(folder, from);
    const auto wide_to = full_path(folder, to);
    if (wide_from.empty() || wide_to.empty()) return -1;
    DWORD move_flags = MOVEFILE_WRITE_THROUGH;
    if ((flags & RENAME_NOREPLACE) == 0) move_flags |= MOVEFILE_REPLACE_EXISTING;
    if (!MoveFileExW(wide_from.c_str(), wide_to.c_str(), move_flags)) return fail_last();
    return 0;
}

int FileSystem::linkat(int folder, const char* from, const char* to) {
    const auto wide_from = full_path(folder, from);
    const auto wide_to = full_path(folder, to);
    if (wide_from.empty() || wide_to.empty()) return -1;
    if (!CreateHardLinkW(wide_to.c_str(), wide_from.c_str(), nullptr)) return fail_last();
    return 0;
}

int FileSystem::unlinkat(int folder, const char* name) {
    const auto wide_name = full_path(folder, name);
    if (wide_name.empty()) return -1;
    if (!DeleteFileW(wide_name.c_str())) return fail_last();
    return 0;
}

std::optional<std::string> FileSystem::path_of(int fd) {
    HANDLE handle = handle_of(fd);
    // Room for the longest path at once: wine answers 0, not the size, when short of it.
    std::wstring path(32768, L'\0');
    const DWORD length =
        GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= path.size()) {
        const std::lock_guard lock(folders_mutex);
        const auto opened = opened_paths.find(fd);
        if (opened == opened_paths.end()) return std::nullopt;
        path = opened->second;
    } else {
        path.resize(length);
    }
    // "\\?\C:\..." to "C:\...": the short form is what the user typed and sees.
    if (path.starts_with(L"\\\\?\\") && path.size() > 6 && path[5] == L':') path.erase(0, 4);
    return narrow(path);
}

int stat_path(const std::string& path, FileStatus& info) {
    return real_file_system().fstatat(AT_FDCWD, path.c_str(), info, 0);
}

FileSystem& real_file_system() {
    // Never destroyed: the history's worker thread may still use it while the process ends.
    static auto* system = new FileSystem;
    return *system;
}

namespace {

// The French sentence for a common Win32 error, or nothing.
std::optional<std::string_view> french_windows_error_text(unsigned long error) {
    struct Row {
        unsigned long error;
        std::string_view text;
    };
    static constexpr Row kRows[] = {
        {ERROR_FILE_NOT_FOUND, "fichier introuvable"},
        {ERROR_PATH_NOT_FOUND, "chemin introuvable"},
        {ERROR_TOO_MANY_OPEN_FILES, "trop de fichiers ouverts"},
        {ERROR_ACCESS_DENIED, "accès refusé"},
        {ERROR_INVALID_HANDLE, "descripteur de fichier invalide"},
        {ERROR_NOT_ENOUGH_MEMORY, "mémoire insuffisante"},
        {ERROR_OUTOFMEMORY, "mémoire insuffisante"},
        {ERROR_WRITE_PROTECT, "disque protégé en écriture"},
        {ERROR_SHARING_VIOLATION, "fichier utilisé par un autre programme"},
        {ERROR_LOCK_VIOLATION, "fichier verrouillé par un autre programme"},
        {ERROR_HANDLE_DISK_FULL, "plus de place sur le disque"},
        {ERROR_DISK_FULL, "plus de place sur le disque"},
        {ERROR_NOT_SUPPORTED, "opération non prise en charge"},
        {ERROR_FILE_EXISTS, "le fichier existe déjà"},
        {ERROR_ALREADY_EXISTS, "le fichier existe déjà"},
        {ERROR_INVALID_PARAMETER, "argument invalide"},
        {ERROR_INVALID_NAME, "nom de fichier invalide"},
        {ERROR_DIR_NOT_EMPTY, "dossier non vide"},
        {ERROR_FILENAME_EXCED_RANGE, "nom de fichier trop long"},
        {ERROR_DIRECTORY, "nom de dossier invalide"},
        {ERROR_CANT_RESOLVE_FILENAME, "trop de niveaux de liens symboliques"},
    };
    for (const auto& row : kRows) {
        if (row.error == error) return row.text;
    }
    return std::nullopt;
}

}  // namespace

std::string windows_error_text(unsigned long error) {
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring text = length != 0 && message != nullptr ? std::wstring(message, length) : L"";
    if (message != nullptr) LocalFree(message);
    // Its line end and full stop: the house format goes on after the message.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    if (text.empty()) text = L"Unknown error";
    return house_error_text(french_windows_error_text(error), narrow(text), error);
}

// The system's own message for the Win32 error behind `error_number` when this thread's
// last file call set it, else the C runtime's; with the number the message is for.
std::string os_error_text(int error_number) {
    if (last_windows_error != 0 && last_mapped_errno == error_number) {
        return windows_error_text(last_windows_error);
    }
    return house_error_text(french_errno_text(error_number),
                            lossy_text(std::strerror(error_number)),
                            static_cast<unsigned long>(error_number));
}

// The Win32 calls here take no O_NONBLOCK: there is nothing to undo.
void blocking_again(int) {}

// The kernel keeps no settings as files here.
bool kernel_file(int) {
    return false;
}

// The system maps fresh memory as it is touched; nothing to ask for.
void prefault_memory(char*, std::size_t) {}

}  // namespace tessavin
