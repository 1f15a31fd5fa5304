// Whole-file reading and the crash-safe in-place save: the only place where the
// commands touch file contents.
//
// Saving an existing file, under an exclusive lock on it:
//   1. its old text is written to ".NAME.tessavin-partial", synced, renamed to
//      ".NAME.tessavin-backup" and the folder synced: a backup is always whole;
//   2. the file is rewritten in place (same inode) and synced;
//   3. the backup is removed and the folder synced.
// A backup found by a later read or save means that step 2 may have been cut
// short: the file gets the backup's text back first. A new file is written under
// a hidden temporary name and given its own name only when whole.
#include "tessavin/files.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <new>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>

#include "file_platform.hpp"
#include "tessavin/owned_fd.hpp"
#include "tessavin/text.hpp"

namespace tessavin {
namespace {

constexpr std::string_view kNulInPathReason = "path contains a NUL byte";
constexpr std::string_view kBackupSuffix = ".tessavin-backup";
constexpr std::string_view kPartialSuffix = ".tessavin-partial";
constexpr std::string_view kNewFileSuffix = ".tessavin-new-";
// Long enough for another process's save of a big file on a slow disk.
constexpr auto kLockPatience = std::chrono::seconds(30);
constexpr int kMaxSymlinkHops = 40;  // as the kernel allows

Failure os_failure(int error_number) {
    return Failure{os_error_text(error_number), error_number};
}

Failure last_os_failure() {
    return os_failure(errno);
}

Failure not_a_file(std::string_view kind) {
    return Failure{"ce n’est pas un fichier ordinaire (" + std::string(kind) + ")", EINVAL};
}

// What a file that is not a regular one is, in the words of the refusal.
std::string_view kind_of(const FileStatus& info) {
    if (S_ISFIFO(info.st_mode)) return "tube nommé";
    if (S_ISCHR(info.st_mode)) return "périphérique";
#ifdef S_ISBLK
    if (S_ISBLK(info.st_mode)) return "disque ou périphérique de stockage";
#endif
#ifdef S_ISSOCK
    if (S_ISSOCK(info.st_mode)) return "socket";
#endif
    return "type inconnu";
}

// Only a regular file has a content to read once and to keep: a pipe or a device may
// never end, or wait forever for a writer. A folder is refused as the system refuses it.
Result<void> refuse_unless_regular(const FileStatus& info) {
    if (S_ISREG(info.st_mode)) {
        return {};
    }
    if (S_ISDIR(info.st_mode)) {
        return os_failure(EISDIR);
    }
    return not_a_file(kind_of(info));
}

Result<void> sync_file(FileSystem& system, int fd) {
    if (system.fsync(fd) != 0) {
        return last_os_failure();
    }
    return {};
}

// Some file systems cannot sync a folder; there is nothing more to do there.
Result<void> sync_folder(FileSystem& system, int folder) {
    if (system.fsync(folder) != 0 && errno != EINVAL && errno != EOPNOTSUPP) {
        return last_os_failure();
    }
    return {};
}

// Reads from the current position to the end of the file into `text`, whose
// size is the expected length; the result keeps exactly the bytes read. Past
// `limit` bytes it stops, one byte over: the caller refuses such a file, and
// something endless never fills memory.
Result<void> read_to_end(FileSystem& system, int fd, std::string& text, std::size_t limit) {
    const std::size_t most = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
    std::size_t filled = 0;
    while (true) {
        if (filled >= most) {
            text.resize(filled);
            return {};
        }
        if (filled == text.size()) {
            // The expected length is reached; the file may have grown since.
            char probe[16 * 1024];
            const auto got = system.read(fd, probe, std::min(sizeof probe, most - filled));
            if (got < 0) {
                return last_os_failure();
            }
            if (got == 0) {
                return {};
            }
            text.append(probe, static_cast<std::size_t>(got));
            filled = text.size();
            text.resize(std::min(text.capacity(), most));
            continue;
        }
        const auto got = system.read(fd, text.data() + filled, text.size() - filled);
        if (got < 0) {
            text.resize(filled);
            return last_os_failure();
        }
        if (got == 0) {
            text.resize(filled);
            return {};
        }
        filled += static_cast<std::size_t>(got);
    }
}

// The whole rest of the file into `text`, reserved at `expected_size` in one step,
// at most `limit` + 1 bytes (see read_to_end).
Result<void> read_whole(FileSystem& system, int fd, std::size_t expected_size, std::string& text,
                        std::size_t limit = std::numeric_limits<std::size_t>::max()) {
    try {
        text.reserve(expected_size);
        prefault_memory(text.data(), expected_size);
        text.resize(expected_size);
        return read_to_end(system, fd, text, limit);
    } catch (const std::bad_alloc&) {
        return Failure{std::string(kOutOfMemoryReason)};
    } catch (const std::length_error&) {
        return Failure{std::string(kOutOfMemoryReason)};
    }
}

// Writes `content` over the file from its start, reserving the space first, cuts
// it to size and syncs it.
Result<void> replace_content(FileSystem& system, int fd, std::string_view content) {
    if (!content.empty() && system.reserve(fd, static_cast<off_t>(content.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        return last_os_failure();
    }
    TRY(write_all(system, fd, content, 0));
    if (system.ftruncate(fd, static_cast<off_t>(content.size())) != 0) {
        return last_os_failure();
    }
    return sync_file(system, fd);
}

// Waits while another save (or, for a shared lock, a read) of the same file holds
// it, in this process or another. A file system without locks is used unlocked.
Result<void> lock_file(FileSystem& system, int fd, int operation) {
    const auto give_up = std::chrono::steady_clock::now() + kLockPatience;
    while (system.flock(fd, operation | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            return {};
        }
        if (std::chrono::steady_clock::now() >= give_up) {
            return Failure{std::string(kLockedReason), EWOULDBLOCK};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

// FNV-1a: the same in every build, which std::hash does not promise. It only
// tells apart long names cut to the same beginning.
std::uint64_t stable_hash(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char byte : bytes) {
        hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
    }
    return hash;
}

// ".NAME<suffix>"; a name that would be too long is cut at a character boundary
// and tagged with its hash.
std::string hidden_name(std::string_view name, std::string_view suffix) {
    std::string hidden = "." + std::string(name) + std::string(suffix);
    if (hidden.size() <= NAME_MAX) {
        return hidden;
    }
    char tag[18];
    std::snprintf(tag, sizeof tag, "~%016llx", static_cast<unsigned long long>(stable_hash(name)));
    std::size_t keep = NAME_MAX - 1 - (sizeof tag - 1) - suffix.size();
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
        --keep;
    }
    return "." + std::string(name.substr(0, keep)) + tag + std::string(suffix);
}

// Six random letters or digits for a temporary name.
std::string random_tag() {
    static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    std::string tag(6, ' ');
    for (char& letter : tag) {
        letter = kAlphabet[source() % kAlphabet.size()];
    }
    return tag;
}

// The folder that holds a file, open, and the file's name in it.
struct Place {
    OwnedFd folder;
    std::string folder_path;
    std::string name;

    std::string path_of(std::string_view entry) const {
        return folder_path + (folder_path.ends_with('/') ? "" : "/") + std::string(entry);
    }
};

Result<Place> open_place(FileSystem& system, const std::filesystem::path& path) {
    Place place;
    place.folder_path = path.parent_path().empty() ? "." : utf8_of(path.parent_path());
    place.name = utf8_of(path.filename());
    if (place.name.empty()) {
        return os_failure(ENOENT);
    }
    if (place.name == "." || place.name == "..") {
        return os_failure(EISDIR);
    }
    place.folder =
        OwnedFd(system.openat(AT_FDCWD, place.folder_path.c_str(), O_RDONLY | O_DIRECTORY));
    if (!place.folder) {
        return last_os_failure();
    }
    return place;
}

bool same_file(const FileStatus& one, const FileStatus& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Where an open file lives, found from its descriptor (symbolic links already
// followed), or nothing when its name no longer leads to it.
std::optional<Place> place_of(FileSystem& system, int fd, const FileStatus& file) {
    const auto found = system.path_of(fd);
    if (!found || file.st_nlink == 0) {
        return std::nullopt;
    }
    const auto path = path_from_utf8(*found);
    if (!path.is_absolute()) {
        return std::nullopt;
    }
    auto opened = open_place(system, path);
    FileStatus named{};
    if (!opened.ok() ||
        system.fstatat(opened.value().folder.get(), opened.value().name.c_str(), named,
                       AT_SYMLINK_NOFOLLOW) != 0 ||
        !same_file(named, file)) {
        return std::nullopt;
    }
    return std::move(opened).value();
}

// The name that a save creates for `path`: a dangling symbolic link's target.
Result<std::filesystem::path> final_target(FileSystem& system, std::filesystem::path path) {
    for (int hops = 0; hops < kMaxSymlinkHops; ++hops) {
        FileStatus info{};
        if (system.fstatat(AT_FDCWD, utf8_of(path).c_str(), info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(info.st_mode)) {
            return path;
        }
        std::error_code error;
        auto target = std::filesystem::read_symlink(path, error);
        if (error) {
            return os_failure(error.value());
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return os_failure(ELOOP);
}

Failure repair_failure(const Failure& cause, const std::string& backup_path) {
    return Failure{
        "la dernière sauvegarde a été interrompue et le fichier n’a pas pu être "
        "remis en état (" +
            cause.reason + ") ; son ancien contenu est gardé dans " + backup_path,
        cause.os_error};
}

// Only a plain file made by this user (or root, or the file's owner) is taken as
// a backup: in a shared folder, anyone could leave one there.
bool trusted_backup(const FileStatus& backup, const FileStatus& file) {
    return S_ISREG(backup.st_mode) && backup.st_nlink == 1 &&
           (backup.st_uid == geteuid() || backup.st_uid == file.st_uid || backup.st_uid == 0);
}

bool trusted_backup_present(FileSystem& system, const Place& place, const FileStatus& file) {
    FileStatus info{};
    const auto backup = hidden_name(place.name, kBackupSuffix);
    return system.fstatat(place.folder.get(), backup.c_str(), info, AT_SYMLINK_NOFOLLOW) == 0 &&
           trusted_backup(info, file);
}

Result<void> remove_backup(FileSystem& system, const Place& place) {
    const auto backup = hidden_name(place.name, kBackupSuffix);
    if (system.unlinkat(place.folder.get(), backup.c_str()) != 0 && errno != ENOENT) {
        return last_os_failure();
    }
    return sync_folder(system, place.folder.get());
}

// A backup beside the file means its last save was cut short: the file, locked
// by the caller, gets the backup's text back, then the backup goes.
Result<void> repair_if_interrupted(FileSystem& system, const Place& place, int fd,
                                   const FileStatus& file) {
    const auto backup = hidden_name(place.name, kBackupSuffix);
    // Non-blocking: a pipe left under that name must not hold the read.
    const OwnedFd copy(
        system.openat(place.folder.get(), backup.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
    if (!copy) {
        if (errno == ENOENT || errno == ELOOP) {
            return {};
        }
        return repair_failure(last_os_failure(), place.path_of(backup));
    }
    FileStatus info{};
    if (system.fstat(copy.get(), info) != 0) {
        return repair_failure(last_os_failure(), place.path_of(backup));
    }
    if (!trusted_backup(info, file)) {
        return {};
    }
    const auto repaired = [&]() -> Result<void> {
        std::string old_content;
        TRY(read_whole(system, copy.get(), static_cast<std::size_t>(info.st_size), old_content));
        TRY(replace_content(system, fd, old_content));
        return remove_backup(system, place);
    }();
    if (!repaired.ok()) {
        return repair_failure(repaired.failure(), place.path_of(backup));
    }
    return {};
}

// What the file looks like once written, looked at while the save still holds it, when
// the caller asks: a change by another program right after the save is not taken for it.
Result<void> look_at_written(FileSystem& system, int fd, FileStatus* written) {
    if (written != nullptr && system.fstat(fd, *written) != 0) {
        return last_os_failure();
    }
    return {};
}

enum class Backup { Made, FolderRefused };

// The folder lets this user write the file but not add a name beside it (or the
// name is taken by someone else's file).
bool folder_refuses(int error_number) {
    return error_number == EACCES || error_number == EPERM || error_number == EROFS ||
           error_number == EEXIST;
}

// The old text, whole and synced under the backup name, before the file is touched.
Result<Backup> make_backup(FileSystem& system, const Place& place, std::string_view old_content) {
    const int folder = place.folder.get();
    const auto partial = hidden_name(place.name, kPartialSuffix);
    const auto backup = hidden_name(place.name, kBackupSuffix);
    system.unlinkat(folder, partial.c_str());  // cut short by an earlier crash
    const OwnedFd copy(
        system.openat(folder, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600));
    if (!copy) {
        if (folder_refuses(errno)) {
            return Backup::FolderRefused;
        }
        return last_os_failure();
    }
    const auto copied = [&]() -> Result<void> {
        TRY(write_all(system, copy.get(), old_content, 0));
        TRY(sync_file(system, copy.get()));
        if (system.renameat2(folder, partial.c_str(), backup.c_str(), 0) != 0) {
            return last_os_failure();
        }
        return sync_folder(system, folder);
    }();
    if (!copied.ok()) {
        // The file is untouched: no copy of it is needed.
        system.unlinkat(folder, partial.c_str());
        system.unlinkat(folder, backup.c_str());
        if (folder_refuses(copied.failure().os_error)) {
            return Backup::FolderRefused;
        }
        return copied.failure();
    }
    return Backup::Made;
}

Failure not_put_back(Failure failure, const Failure& restore,
                     const std::optional<std::string>& backup_path) {
    failure.reason += " ; l’ancien contenu n’a pas pu être remis (" + restore.reason + ")";
    if (backup_path) {
        failure.reason += ", il est gardé dans " + *backup_path;
    }
    return failure;
}

// What one attempt at a save came to: the file written, another file than expected found
// there (nothing written), or what stands at the path changed meanwhile and the save starts
// over.
struct Saved {};
struct StartOver {};
using Attempt = Result<std::variant<Saved, FoundOther, StartOver, PutBack>>;
constexpr int kMaxAttempts = 3;

// Rewrites an existing regular file in place, a backup of its old text beside it.
//
// When the folder takes no backup (not writable by this user, or the file cannot
// be found again by its name), the save goes on with the old text kept in memory
// only: a failed write still puts it back, but a crash during that one save is
// not covered. Refusing would leave such files unsavable. When the disk has no
// room for the copy, the save is refused: the rewrite would likely fail too, and
// the old text might not fit back either.
Attempt save_over(FileSystem& system, int fd, std::string_view content, FileStatus* written,
                  const ExpectedFile* expected, Replaced* replaced) {
    TRY(lock_file(system, fd, LOCK_EX));
    FileStatus file{};
    if (system.fstat(fd, file) != 0) {
        return last_os_failure();
    }
    // Before a repair: that would rewrite the file the page may not know.
    if (expected != nullptr && !(*expected)(&file)) {
        return Attempt(FoundOther{file});
    }
    const auto place = place_of(system, fd, file);
    if (place) {
        TRY(repair_if_interrupted(system, *place, fd, file));
        if (system.fstat(fd, file) != 0) {
            return last_os_failure();
        }
    }
    std::string old_content;
    TRY(read_whole(system, fd, static_cast<std::size_t>(file.st_size), old_content));
    const bool backed_up = place && TRY(make_backup(system, *place, old_content)) == Backup::Made;
    const auto backup_path = [&] {
        return place->path_of(hidden_name(place->name, kBackupSuffix));
    };

    if (auto rewritten = replace_content(system, fd, content); !rewritten.ok()) {
        if (auto restored = replace_content(system, fd, old_content); !restored.ok()) {
            return not_put_back(std::move(rewritten).failure(), restored.failure(),
                                backed_up ? std::optional(backup_path()) : std::nullopt);
        }
        if (backed_up) {
            // If it stays, it holds the text the file holds.
            static_cast<void>(remove_backup(system, *place));
        }
        FileStatus put_back{};
        if (system.fstat(fd, put_back) != 0) {
            return std::move(rewritten).failure();
        }
        return Attempt(PutBack{std::move(rewritten).failure(), put_back});
    }
    // The save is done only once the backup is gone: found later, it would undo it.
    if (backed_up && replaced != nullptr && replaced->take_backup &&
        replaced->take_backup(backup_path(), old_content)) {
        replaced->taken = true;
        TRY(sync_folder(system, place->folder.get()));
        old_content.clear();
    } else if (backed_up) {
        TRY(remove_backup(system, *place));
    }
    TRY(look_at_written(system, fd, written));
    if (replaced != nullptr) {
        replaced->text = std::move(old_content);
    }
    return Attempt(Saved{});
}

// Gives the whole temporary file its name, unless that name was taken meanwhile (EEXIST).
Result<void> publish(FileSystem& system, const Place& place, const std::string& temporary) {
    const int folder = place.folder.get();
    const char* name = place.name.c_str();
    if (system.renameat2(folder, temporary.c_str(), name, RENAME_NOREPLACE) == 0) {
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return last_os_failure();
    }
    // No exclusive rename here: a hard link never replaces anything either.
    if (system.linkat(folder, temporary.c_str(), name) == 0) {
        system.unlinkat(folder, temporary.c_str());
        return {};
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
        return last_os_failure();
    }
    // Nor hard links (FAT and the like): a plain rename after a last look.
    FileStatus taken{};
    if (system.fstatat(folder, name, taken, AT_SYMLINK_NOFOLLOW) == 0) {
        return os_failure(EEXIST);
    }
    if (system.renameat2(folder, temporary.c_str(), name, 0) != 0) {
        return last_os_failure();
    }
    return {};
}

// A new file is written whole under a hidden temporary name beside it, synced,
// then given its name. A file that appeared under that name meanwhile is kept:
// the save starts over and rewrites it like any other.
Attempt create_new_file(FileSystem& system, const std::string& path, std::string_view content,
                        FileStatus* written, const ExpectedFile* expected) {
    // A file that appears before the temporary one is published makes the save start over.
    if (expected != nullptr && !(*expected)(nullptr)) {
        return Attempt(FoundOther{});
    }
    const auto target = TRY(final_target(system, path_from_utf8(path)));
    const auto place = TRY(open_place(system, target));
    const int folder = place.folder.get();

    OwnedFd file;
    std::string temporary;
    for (int tries = 0; !file && tries < 16; ++tries) {
        temporary = hidden_name(place.name, std::string(kNewFileSuffix) + random_tag());
        file = OwnedFd(system.openat(folder, temporary.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666));
        if (!file && errno != EEXIST) {
            return last_os_failure();
        }
    }
    if (!file) {
        return last_os_failure();
    }
    if (written != nullptr) {
        // Nobody knows its name yet: held at once, so that a save of it by another process
        // waits until the file has been looked at.
        system.flock(file.get(), LOCK_EX | LOCK_NB);
    }
    const auto published = [&]() -> Result<void> {
        TRY(write_all(system, file.get(), content, 0));
        TRY(sync_file(system, file.get()));
        return publish(system, place, temporary);
    }();
    if (!published.ok()) {
        system.unlinkat(folder, temporary.c_str());
        if (published.failure().os_error == EEXIST) {
            return Attempt(StartOver{});
        }
        return published.failure();
    }
    if (auto synced = sync_folder(system, folder); !synced.ok()) {
        system.unlinkat(folder, place.name.c_str());
        return synced.failure();
    }
    TRY(look_at_written(system, file.get(), written));
    return Attempt(Saved{});
}

Failure no_reader() {
    return Failure{std::string(kNoReaderReason), ENXIO};
}

// A pipe is opened for writing alone (never for reading too: the save would be its
// own reader) so that the save fails when nothing reads it, and non-blocking so
// that it fails at once when the pipe is full instead of holding the window.
Attempt write_to_pipe(FileSystem& system, const std::string& path, const FileStatus& seen,
                      std::string_view content, FileStatus* written, const ExpectedFile* expected) {
    const OwnedFd pipe(system.openat(AT_FDCWD, path.c_str(), O_WRONLY | O_NONBLOCK));
    if (!pipe) {
        return errno == ENXIO ? no_reader() : last_os_failure();
    }
    FileStatus info{};
    if (system.fstat(pipe.get(), info) != 0) {
        return last_os_failure();
    }
    if (!same_file(info, seen)) {
        return Attempt(StartOver{});
    }
    if (expected != nullptr && !(*expected)(&info)) {
        return Attempt(FoundOther{info});
    }
    // A pipe without a name (/proc/self/fd/N of a pipe this process holds) is nobody's file.
    const auto named = system.path_of(pipe.get());
    if (named && !path_from_utf8(*named).is_absolute()) {
        return not_a_file("tube sans nom");
    }
    TRY(write_all(system, pipe.get(), content));
    TRY(look_at_written(system, pipe.get(), written));
    return Attempt(Saved{});
}

Attempt save_once(FileSystem& system, const std::string& path, std::string_view content,
                  FileStatus* written, const ExpectedFile* expected, Replaced* replaced) {
    FileStatus seen{};
    if (system.fstatat(AT_FDCWD, path.c_str(), seen, 0) == 0) {
        if (S_ISFIFO(seen.st_mode)) {
            return write_to_pipe(system, path, seen, content, written, expected);
        }
        // A device or a socket is not opened at all: opening one can already act.
        if (!S_ISREG(seen.st_mode) && !S_ISDIR(seen.st_mode)) {
            return refuse_unless_regular(seen).failure();
        }
    }
    bool readable = true;
    // Non-blocking: a device that took the place of the file since it was looked at
    // answers at once instead of holding the save. Regular files ignore it.
    OwnedFd file(system.openat(AT_FDCWD, path.c_str(), O_RDWR | O_NONBLOCK));
    if (!file && errno == EACCES) {
        readable = false;
        file = OwnedFd(system.openat(AT_FDCWD, path.c_str(), O_WRONLY | O_NONBLOCK));
    }
    if (!file) {
        if (errno == ENOENT) {
            return create_new_file(system, path, content, written, expected);
        }
        return last_os_failure();
    }
    FileStatus info{};
    if (system.fstat(file.get(), info) != 0) {
        return last_os_failure();
    }
    if (S_ISFIFO(info.st_mode)) {
        return Attempt(StartOver{});  // a pipe appeared since it was looked at
    }
    // Nothing is written into a device, a socket or the kernel's settings: a save that
    // answered success there would have kept nothing.
    TRY(refuse_unless_regular(info));
    if (kernel_file(file.get())) {
        return not_a_file("fichier du système");
    }
    if (!readable) {
        // Without the old text, a write that fails half way would leave a cut file.
        return Failure{std::string(kWriteOnlyReason), EACCES};
    }
    return save_over(system, file.get(), content, written, expected, replaced);
}

// Before a regular file is read: waits for a save of it in progress, and repairs
// one that was cut short. Answers the descriptor whose lock must be held until
// the text is read, if another than `fd`.
Result<OwnedFd> wait_and_repair_before_reading(FileSystem& system, int fd, const FileStatus& file) {
    TRY(lock_file(system, fd, LOCK_SH));
    const auto place = place_of(system, fd, file);
    if (!place || !trusted_backup_present(system, *place, file)) {
        return OwnedFd();
    }
    // Repairing writes: the shared lock makes way for an exclusive one on a
    // writable descriptor, then the backup is looked at again.
    system.flock(fd, LOCK_UN);
    const auto backup_path = place->path_of(hidden_name(place->name, kBackupSuffix));
    OwnedFd writable(
        system.openat(place->folder.get(), place->name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK));
    FileStatus info{};
    if (!writable || system.fstat(writable.get(), info) != 0) {
        return repair_failure(last_os_failure(), backup_path);
    }
    if (!same_file(info, file)) {
        return OwnedFd();
    }
    TRY(lock_file(system, writable.get(), LOCK_EX));
    TRY(repair_if_interrupted(system, *place, writable.get(), info));
    return writable;
}

// Saves, and when `written` is given, looks at the file once written (see look_at_written).
// Past the attempts it answers one that started over: an EAGAIN failure.
Attempt write_file_looking(const std::string& path, std::string_view content, FileStatus* written,
                           const ExpectedFile* expected, FileSystem& system,
                           Replaced* replaced = nullptr) {
    if (path.find('\0') != std::string::npos) {
        return Failure{std::string(kNulInPathReason)};
    }
    for (int attempt = 1;; ++attempt) {
        auto outcome = save_once(system, path, content, written, expected, replaced);
        if (!outcome.ok() || !std::holds_alternative<StartOver>(outcome.value())) {
            return outcome;
        }
        if (attempt == kMaxAttempts) {
            return os_failure(EAGAIN);
        }
    }
}

}  // namespace

Result<std::string> read_file_bytes(const std::string& path, FileSystem& system) {
    return read_file_bytes(path, std::numeric_limits<std::size_t>::max(), system);
}

std::string size_text(std::uintmax_t bytes) {
    constexpr std::uintmax_t kMega = 1000 * 1000;
    if (bytes + kMega / 2 < 1000 * kMega) {
        return std::to_string((bytes + kMega / 2) / kMega) + " Mo";
    }
    const auto tenths = (bytes + 50 * kMega) / (100 * kMega);
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " Go";
}

Result<std::string> read_file_bytes(const std::string& path, std::size_t size_limit,
                                    FileSystem& system) {
    const auto too_big = [size_limit](std::uintmax_t size) {
        return Failure{"fichier trop volumineux (" + size_text(size) + " ; " +
                           size_text(size_limit) + " au plus) (os error 27)",
                       EFBIG};
    };
    if (path.find('\0') != std::string::npos) {
        return Failure{std::string(kNulInPathReason)};
    }
    // Looked at before it is opened: opening a device can already do something (a
    // watchdog starts, a tape rewinds). The check after opening is the one that counts.
    FileStatus info{};
    if (system.fstatat(AT_FDCWD, path.c_str(), info, 0) == 0) {
        TRY(refuse_unless_regular(info));
    }
    // Non-blocking: a pipe that appeared since then must not wait for a writer.
    const OwnedFd file(system.openat(AT_FDCWD, path.c_str(), O_RDONLY | O_NONBLOCK));
    if (!file) {
        return last_os_failure();
    }
    if (system.fstat(file.get(), info) != 0) {
        return last_os_failure();
    }
    TRY(refuse_unless_regular(info));
    blocking_again(file.get());
    const OwnedFd held_lock = TRY(wait_and_repair_before_reading(system, file.get(), info));
    if (held_lock && system.fstat(file.get(), info) != 0) {
        return last_os_failure();
    }
    const auto expected_size = static_cast<std::uintmax_t>(info.st_size);
    if (expected_size > size_limit) {
        return too_big(expected_size);
    }
    // The size is only a hint (a file in /proc says 0): the read itself stops past the limit.
    std::string text;
    TRY(read_whole(system, file.get(), static_cast<std::size_t>(expected_size), text, size_limit));
    if (text.size() > size_limit) {
        return too_big(text.size());
    }
    return text;
}

Result<std::string> read_utf8_file(const std::string& path, FileSystem& system) {
    return read_utf8_file(path, std::numeric_limits<std::size_t>::max(), system);
}

Result<std::string> read_utf8_file(const std::string& path, std::size_t size_limit,
                                   FileSystem& system) {
    auto text = TRY(read_file_bytes(path, size_limit, system));
    if (!is_utf8(text)) {
        return Failure{std::string(kInvalidUtf8Reason)};
    }
    return text;
}

Result<void> write_file_in_place(const std::string& path, std::string_view content,
                                 FileSystem& system) {
    auto end = TRY(write_file_looking(path, content, nullptr, nullptr, system));
    if (auto* put_back = std::get_if<PutBack>(&end)) {
        return std::move(put_back->failure);
    }
    return {};
}

Result<FileStatus> write_file_in_place_and_look(const std::string& path, std::string_view content,
                                                FileSystem& system) {
    auto end = TRY(write_file_in_place_if(path, content, nullptr, system));
    if (auto* put_back = std::get_if<PutBack>(&end)) {
        return std::move(put_back->failure);
    }
    return std::get<FileStatus>(end);
}

Result<std::variant<FileStatus, FoundOther, PutBack>> write_file_in_place_if(
    const std::string& path, std::string_view content, const ExpectedFile& expected,
    FileSystem& system, Replaced* replaced) {
    using End = std::variant<FileStatus, FoundOther, PutBack>;
    FileStatus written{};
    auto end = TRY(write_file_looking(path, content, &written, expected ? &expected : nullptr,
                                      system, replaced));
    if (auto* found = std::get_if<FoundOther>(&end)) {
        return End(*found);
    }
    if (auto* put_back = std::get_if<PutBack>(&end)) {
        return End(std::move(*put_back));
    }
    return End(written);
}

}  // namespace tessavin
