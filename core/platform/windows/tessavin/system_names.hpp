#pragma once
// The POSIX names that the file layer's interface speaks, for the Windows build: the
// core decides with the same flags and error numbers everywhere, and FileSystem's
// Windows implementation (file_system_windows.cpp) carries them out with Win32 calls.
// The build picks this header or its POSIX twin (core/platform/posix).

#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>

// Folder descriptor meaning "the current folder".
#define AT_FDCWD (-100)
#define AT_SYMLINK_NOFOLLOW 0x100

// Open flags beyond the C runtime's own (which has O_RDONLY ... O_EXCL).
#define O_DIRECTORY 0x200000
#define O_NOFOLLOW 0x400000
#define O_NONBLOCK 0x800000
#define O_CLOEXEC 0x1000000

#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8

#define RENAME_NOREPLACE 1u

#ifndef NAME_MAX
#define NAME_MAX 255
#endif

#define S_IFLNK 0xA000
#ifndef S_ISLNK
#define S_ISLNK(mode) (((mode)&S_IFMT) == S_IFLNK)
#endif
#ifndef S_ISFIFO
#define S_ISFIFO(mode) (((mode)&S_IFMT) == _S_IFIFO)
#endif

namespace tessavin {

// What the file layer knows of a file: the file ID (volume serial number and 64-bit
// file index) as device and inode, times as nanosecond stamps since 1970.
struct FileStatus {
    std::uint64_t st_dev = 0;
    std::uint64_t st_ino = 0;
    unsigned st_mode = 0;
    unsigned st_nlink = 0;
    unsigned st_uid = 0;  // Windows files have no owner number: always 0
    std::int64_t st_size = 0;
    struct timespec st_mtim {};
    struct timespec st_ctim {};
};

// Every user is "the owner" as far as backups go: see FileStatus::st_uid.
inline unsigned geteuid() {
    return 0;
}

// "File not found (os error 2)": the system's message for a Win32 error and its number.
std::string windows_error_text(unsigned long error);

}  // namespace tessavin
