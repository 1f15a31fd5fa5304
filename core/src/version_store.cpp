// The history of saved files: Brotli objects named by the SHA-256 of their bytes, one JSON
// index per file, every file written aside, synced and renamed (docs/ARCHITECTURE.md).
#include "tessavin/version_store.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "content_hash.hpp"
#include "tessavin/files.hpp"
#include "tessavin/outcome.hpp"
#include "tessavin/owned_fd.hpp"
#include "tessavin/text.hpp"

namespace tessavin {
namespace {

// Keeps earlier texts of files in one folder: compressed objects shared by content, an index per
// file, and pending texts moved aside by a save. A text enters through keep, or through
// take_backup and later take_up_pending; both ways end in keep_locked, which writes the object,
// thins the index with retained, saves it and applies the budget. Writers hold StoreLock, which
// cannot be taken twice, so pending texts are taken up before a method locks. Listing and reading
// take up the file's pending texts first. A detached thread does the same after saves and parks
// itself at exit.
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::int64_t kWeek = 7 * kDay;
// Up to this age one version a day is kept, beyond it one a week; see retained.
constexpr std::int64_t kDailyFor = 30 * kDay;
// Brotli's scale runs from 0 to 11, so this leans towards speed rather than size.
constexpr int kBrotliQuality = 3;
// The window is given as a power of two: about 16 MiB of earlier text can be referred back to.
constexpr int kBrotliWindow = 24;
// Marks a file still being written. Finished indexes, objects and notes never contain it, so
// leftovers can be found by name.
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::string_view kObjectSuffix = ".br";
constexpr std::string_view kIndexSuffix = ".json";
constexpr std::string_view kNoteSuffix = ".json";

// Reads errno, so it must be called right after the failing call and before any cleanup that could
// overwrite it.
Failure last_os_failure() {
    return Failure{os_error_text(errno), errno};
}

// Ids read from an index become folder and file names, so only 64 lower-case hex digits pass: no
// slash or dot can get into a path.
bool is_id(std::string_view id) {
    return id.size() == 64 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string random_tag() {
    static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    std::string tag(6, ' ');
    for (char& letter : tag) letter = kAlphabet[source() % kAlphabet.size()];
    return tag;
}

// The one spelling of a path that is hashed for index and note names: made absolute against the
// working directory, then tidied as text, so "/a/b/../c" and "/a/c" share a history. Symbolic
// links are not followed, so a link and its target have separate ones.
std::string key_of(const std::string& path) {
    return utf8_of(std::filesystem::absolute(path_from_utf8(path)).lexically_normal());
}

Result<std::string> compress(std::string_view bytes) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
    // Brotli answers 0 when the bound does not fit its type; a little more than the input is then
    // tried instead.
    if (out.empty()) out.resize(bytes.size() + 1024);
    // Goes in as the room available and comes back as the bytes written.
    std::size_t size = out.size();
    if (BrotliEncoderCompress(kBrotliQuality, kBrotliWindow, BROTLI_MODE_TEXT, bytes.size(),
                              reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                              reinterpret_cast<std::uint8_t*>(out.data())) != BROTLI_TRUE) {
        return Failure{"la compression a échoué"};
    }
    out.resize(size);
    return out;
}

// The bytes of a Brotli stream that should hold `size` of them.
Result<std::string> decompress(std::string_view stream, std::uint64_t size) {
    // The buffer has exactly the size the index gives. A longer text does not fit and a shorter
    // one leaves out_size smaller, so both are told as damage.
    std::string out(static_cast<std::size_t>(size), '\0');
    std::size_t out_size = out.size();
    const auto result =
        BrotliDecoderDecompress(stream.size(), reinterpret_cast<const std::uint8_t*>(stream.data()),
                                &out_size, reinterpret_cast<std::uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != out.size()) {
        return Failure{"le texte gardé est abîmé (décompression impossible)"};
    }
    return out;
}

Json version_json(const Version& version) {
    return Json{{"id", version.id},
                {"time", version.time},
                {"size", version.size},
                {"stored", version.stored}};
}

// An index's versions, or why it does not read as one.
Result<std::vector<Version>> versions_of(const Json& index) {
    // Json::parse is called without exceptions here, so broken text arrives as a discarded value,
    // which is not an object and fails this first test.
    if (!index.is_object() || !index.contains("path") || !index["path"].is_string() ||
        !index.contains("versions") || !index["versions"].is_array()) {
        return Failure{"index sans chemin ni versions"};
    }
    std::vector<Version> versions;
    for (const auto& row : index["versions"]) {
        // One bad row rejects the whole index. The order of the tests matters: a field is looked
        // at only once it is known to exist. The time may be negative, the two sizes may not.
        if (!row.is_object() || !row.contains("id") || !row["id"].is_string() ||
            !is_id(row["id"].get_ref<const std::string&>()) || !row.contains("time") ||
            !row["time"].is_number_integer() || !row.contains("size") ||
            !row["size"].is_number_unsigned() || !row.contains("stored") ||
            !row["stored"].is_number_unsigned()) {
            return Failure{"version mal formée : " + row.dump()};
        }
        versions.push_back({row["id"].get<std::string>(), row["time"].get<std::int64_t>(),
                            row["size"].get<std::uint64_t>(), row["stored"].get<std::uint64_t>()});
    }
    return versions;
}

// A folder's names made durable; some file systems cannot sync a folder, and need not.
Result<void> sync_folder(FileSystem& system, int folder) {
    if (system.fsync(folder) != 0 && errno != EINVAL && errno != EOPNOTSUPP) {
        return last_os_failure();
    }
    return {};
}

bool older(const Version& one, const Version& other) {
    return one.time < other.time;
}

// Holds the store's lock while it lives: one change of the store at a time, in any program.
class StoreLock {
  public:
    // Waits until the lock is free. The root folder must exist already, as only the lock file is
    // created. Each call opens the file anew, and flock treats two opens as rivals even within a
    // process: a thread that already holds the lock would wait for itself forever. That is why
    // keep_locked exists apart from keep.
    static Result<StoreLock> take(FileSystem& system, const std::filesystem::path& root) {
        const auto path = utf8_of(root / "lock");
        OwnedFd fd(system.openat(AT_FDCWD, path.c_str(), O_RDWR | O_CREAT, 0600));
        if (!fd || system.flock(fd.get(), LOCK_EX) != 0) return last_os_failure();
        return StoreLock(std::move(fd));
    }

  private:
    explicit StoreLock(OwnedFd fd) : fd_(std::move(fd)) {}
    OwnedFd fd_;  // the lock goes with the descriptor
};

// What is left to read of an open file (the note is locked: a second open would wait on it).
Result<std::string> read_rest(FileSystem& system, int fd) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const auto got = system.read(fd, buffer, sizeof buffer);
        if (got < 0) return last_os_failure();
        if (got == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

// The process's one thread that takes up pending texts. Never destroyed, never joined: the
// process ends without waiting for it, and at exit it stops for good at its next step
// (stop_here_at_exit), before it could touch what the exit tears down.
struct BackgroundWorker {
    // Guards the queue and the four flags below.
    std::mutex mutex;
    std::condition_variable woken;
    // Tells the exit handler that the thread has parked or has nothing in hand.
    std::condition_variable parked_or_idle;
    // Never notified: a thread that waits on it stays there until the process is gone.
    std::condition_variable never;
    // The stores waiting to be served, with the limits given last for each.
    std::map<std::filesystem::path, HistoryLimits> roots;
    bool started = false;
    bool busy = false;
    bool exiting = false;
    bool parked = false;
};

BackgroundWorker& background_worker() {
    static auto* worker = new BackgroundWorker;
    return *worker;
}

// Set only in the worker, so that stop_here_at_exit does nothing when a foreground save runs
// through the same methods.
thread_local bool on_worker_thread = false;

// Between two steps of the worker: once the process is ending, it goes no further (what it
// left is still pending, and durable).
void stop_here_at_exit() {
    if (!on_worker_thread) return;
    auto& worker = background_worker();
    std::unique_lock waiting(worker.mutex);
    if (!worker.exiting) return;
    worker.parked = true;
    worker.parked_or_idle.notify_all();
    // Waiting releases the mutex, which the exit handler needs to go on; the loop sends a spurious
    // wake-up back to sleep.
    for (;;) worker.never.wait(waiting);
}

// A pending text that could not be kept yet stays pending: the listing goes on without it.
void report_pending_failure(const Result<void>& taken) {
    if (!taken.ok()) {
        std::fprintf(stderr, "tessavin-notepad: textes en attente pas encore gardés : %s\n",
                     taken.failure().reason.c_str());
    }
}

}  // namespace

// Thins a list to what is worth keeping and returns it oldest first. Under a day old all stay, a
// time in the future included. After that the newest of each period stays: ages of 25 and 30 hours
// both give day 1, so only the 25-hour one is kept. Ages of 30 and 34 days both give week 4, and
// 35 days starts week 5.
std::vector<Version> retained(std::vector<Version> versions, std::int64_t now,
                              const HistoryLimits& limits) {
    std::stable_sort(versions.begin(), versions.end(), older);
    std::vector<Version> kept;
    // The letter keeps day 4 and week 4 apart, as the two counts overlap.
    std::set<std::pair<char, std::int64_t>> periods;
    // Newest first, so the first version to claim a period is the latest one in it.
    for (auto at = versions.rbegin(); at != versions.rend(); ++at) {
        const auto age = now - at->time;
        if (age < kDay) {
            kept.push_back(*at);
        } else if (const auto period =
                       age < kDailyFor ? std::pair('d', age / kDay) : std::pair('w', age / kWeek);
                   periods.insert(period).second) {
            kept.push_back(*at);
        }
    }
    // Still newest first here: front() is the latest version, whose size decides, and the cut
    // drops the oldest ones.
    if (!kept.empty() && kept.front().size > limits.big_file &&
        kept.size() > limits.big_file_versions) {
        kept.resize(limits.big_file_versions);
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

// A relative or unset XDG_DATA_HOME is passed over for HOME; without either there is no history.
std::optional<std::filesystem::path> default_history_root() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // Rooted rather than absolute: under wine a test's Unix path has no drive letter.
    if (data != nullptr && path_from_utf8(data).has_root_directory()) {
        return path_from_utf8(data) / "tessavin-notepad" / "history";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return std::nullopt;
    return path_from_utf8(home) / ".local" / "share" / "tessavin-notepad" / "history";
}

std::int64_t now_in_milliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// One file's history in memory. It touches the disk only through load_index and save_index, and a
// change to it needs the store's lock from the load to the save, or another program's change in
// between would be lost.
struct VersionStore::Index {
    std::string path;  // the file's, as the key
    std::string name;  // of the index in files/
    std::vector<Version> versions;
};

VersionStore::VersionStore(std::filesystem::path root, HistoryLimits limits, FileSystem& system)
    : root_(std::move(root)), limits_(limits), system_(system) {}

// Readers see the old file or the new one, never a part: the bytes go to a temporary in the same
// folder, are synced, and only then take the final name, replacing what was there. Without the
// sync before the rename, a crash could leave the name on an incomplete file. A failure from the
// last folder sync comes when the new file is already in place.
Result<void> VersionStore::write_whole(const std::filesystem::path& folder, const std::string& name,
                                       std::string_view bytes) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return Failure{error.message(), error.value()};
    const OwnedFd dir(system_.openat(AT_FDCWD, utf8_of(folder).c_str(), O_RDONLY | O_DIRECTORY));
    if (!dir) return last_os_failure();
    const auto temporary = name + std::string(kTemporaryMark) + random_tag();
    {
        // With O_EXCL a temporary of the same name makes the call fail rather than be written
        // over.
        const OwnedFd file(
            system_.openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
        if (!file) return last_os_failure();
        auto written = write_all(system_, file.get(), bytes);
        if (written.ok() && system_.fsync(file.get()) != 0) written = last_os_failure();
        if (!written.ok()) {
            system_.unlinkat(dir.get(), temporary.c_str());
            return written;
        }
    }
    if (system_.renameat2(dir.get(), temporary.c_str(), name.c_str(), 0) != 0) {
        // Taken before the unlink, which may change errno.
        const auto failure = last_os_failure();
        system_.unlinkat(dir.get(), temporary.c_str());
        return failure;
    }
    return sync_folder(system_, dir.get());
}

// A file without an index gives an empty history, not a failure; so does a damaged index, after it
// is renamed. Only an index that cannot be looked up or read is an error.
Result<VersionStore::Index> VersionStore::load_index(const std::string& path) {
    Index index{key_of(path), "", {}};
    index.name = sha256_hex(index.path) + std::string(kIndexSuffix);
    const auto file = utf8_of(root_ / "files" / index.name);
    FileStatus info{};
    if (stat_path(file, info) != 0) {
        if (errno == ENOENT) return index;
        return last_os_failure();
    }
    auto text = TRY(read_file_bytes(file, system_));
    const auto json = Json::parse(text, nullptr, false);
    auto versions = versions_of(json);
    // The name is a hash of the path, so the path inside has to agree; an index copied from
    // elsewhere is not taken for this file's.
    if (versions.ok() && json["path"] != path_for_page(index.path)) {
        versions = Failure{"index d’un autre fichier"};
    }
    if (!versions.ok()) {
        // A damaged index is set aside, not lost, and the file's history starts again.
        std::fprintf(stderr, "tessavin-notepad: historique de %s illisible (%s) : %s mis de côté\n",
                     index.path.c_str(), versions.failure().reason.c_str(), file.c_str());
        std::error_code error;
        std::filesystem::rename(path_from_utf8(file), path_from_utf8(file + ".damaged"), error);
        return index;
    }
    index.versions = std::move(versions).value();
    return index;
}

Result<void> VersionStore::save_index(const Index& index) {
    Json versions = Json::array();
    for (const auto& version : index.versions) versions.push_back(version_json(version));
    // JSON holds Unicode text: a name that is not UTF-8 is written as its file: URL.
    const Json json{{"path", path_for_page(index.path)}, {"versions", std::move(versions)}};
    return write_whole(root_ / "files", index.name, json.dump(1) + "\n");
}

Result<void> VersionStore::keep(const std::string& path, std::string_view bytes,
                                std::int64_t time) {
    std::error_code error;
    std::filesystem::create_directories(root_, error);
    if (error) return Failure{error.message(), error.value()};
    const auto lock = TRY(StoreLock::take(system_, root_));
    return keep_locked(path, bytes, time);
}

// The caller holds the store's lock. The object is written before the index that names it: a crash
// in between leaves a spare object for apply_budget to remove, never an index naming a missing
// text. The calls to stop_here_at_exit sit between steps, where the disk is consistent.
Result<void> VersionStore::keep_locked(const std::string& path, std::string_view bytes,
                                       std::int64_t time) {
    auto index = TRY(load_index(path));
    const auto id = sha256_hex(bytes);
    stop_here_at_exit();
    // Saving the same text again adds nothing and leaves the first time. Only the latest version
    // is compared, so going back to an older text makes a new version.
    if (!index.versions.empty() && index.versions.back().id == id) {
        return {};
    }
    const auto folder = root_ / "objects" / id.substr(0, 2);
    const auto name = id + std::string(kObjectSuffix);
    FileStatus info{};
    std::uint64_t stored = 0;
    // The same bytes are already stored, for this file or another: the object is shared and only
    // its size is needed.
    if (stat_path(utf8_of(folder / name), info) == 0) {
        stored = static_cast<std::uint64_t>(info.st_size);
    } else {
        const auto compressed = TRY(compress(bytes));
        stop_here_at_exit();
        TRY(write_whole(folder, name, compressed));
        stop_here_at_exit();
        stored = compressed.size();
    }
    index.versions.push_back({id, time, bytes.size(), stored});
    // The new version's own time serves as "now", so a pending text taken up late is thinned as it
    // would have been when it was saved.
    index.versions = retained(std::move(index.versions), time, limits_);
    TRY(save_index(index));
    stop_here_at_exit();
    return apply_budget();
}

// A pending text is named by its file's index and its time, so that a file's own are found
// by name and taken up in order: `<index name without .json>-<time>-<tag>`, its note beside.
bool VersionStore::take_backup(const std::string& backup, const std::string& path,
                               std::int64_t time) {
    // Inside the root, so the finished text can be moved here by a rename instead of being copied;
    // a backup on another file system makes that rename fail and the answer false.
    const auto folder = root_ / "pending";
    const auto key = key_of(path);
    const auto name = sha256_hex(key) + "-" + std::to_string(time) + "-" + random_tag();
    const auto note = name + std::string(kNoteSuffix);
    // Where it fails, the save keeps the text at once and tells any failure of that.
    const auto taken = [&]() -> Result<void> {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) return Failure{error.message(), error.value()};
        // Held open for the renames and the final sync, so all of them act on this same folder.
        const OwnedFd dir(
            system_.openat(AT_FDCWD, utf8_of(folder).c_str(), O_RDONLY | O_DIRECTORY));
        if (!dir) return last_os_failure();
        const auto temporary = note + std::string(kTemporaryMark) + random_tag();
        const OwnedFd file(
            system_.openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
        if (!file) return last_os_failure();
        // Held until the text is in: take_up leaves alone a note whose text is on its way.
        const Json json{{"path", path_for_page(key)}, {"time", time}};
        // Locked while it still has its temporary name, so the note never appears under its final
        // name unlocked.
        auto written = system_.flock(file.get(), LOCK_EX) == 0 ? Result<void>()
                                                               : Result<void>(last_os_failure());
        if (written.ok()) written = write_all(system_, file.get(), json.dump() + "\n");
        if (written.ok() && system_.fsync(file.get()) != 0) written = last_os_failure();
        // The note goes in before the text. Cut short between the two, a note without a text
        // remains, which take_up clears away; a text without a note would never be found.
        if (written.ok() && system_.renameat2(dir.get(), temporary.c_str(), note.c_str(), 0) != 0) {
            written = last_os_failure();
        }
        if (!written.ok()) {
            system_.unlinkat(dir.get(), temporary.c_str());
            return written;
        }
        if (system_.renameat2(AT_FDCWD, backup.c_str(), utf8_of(folder / name).c_str(), 0) != 0) {
            const auto failure = last_os_failure();
            system_.unlinkat(dir.get(), note.c_str());
            return failure;
        }
        return sync_folder(system_, dir.get());
    }();
    return taken.ok();
}

// With a path only that file's notes are taken up; without one, those of all files, and
// temporaries are swept too. Must not be called with the store's lock held, as take_up takes it
// for each note. A missing folder simply means nothing is pending.
Result<void> VersionStore::take_up_pending(const std::optional<std::string>& path) {
    const auto folder = root_ / "pending";
    const auto prefix = path ? sha256_hex(key_of(*path)) + "-" : std::string();
    // Gathered before any is taken up, because take_up removes entries from the folder being
    // walked.
    std::vector<std::pair<std::int64_t, std::string>> notes;  // time, name
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const auto name = utf8_of(entry.path().filename());
        if (!path && name.find(kTemporaryMark) != std::string::npos) {
            // A note cut short: gone unless a save is still writing it.
            const OwnedFd note(system_.openat(AT_FDCWD, utf8_of(entry.path()).c_str(), O_RDONLY));
            // A save holds its note's lock while writing, so getting the lock at once shows that
            // nobody is at work on it.
            if (note && system_.flock(note.get(), LOCK_EX | LOCK_NB) == 0) {
                system_.unlinkat(AT_FDCWD, utf8_of(entry.path()).c_str());
            }
            continue;
        }
        // Skips the texts, which have no suffix, and notes set aside as ".damaged".
        if (!name.starts_with(prefix) || !name.ends_with(kNoteSuffix)) continue;
        // The time between the index name's hash and the tag.
        const auto from = name.find('-');
        const auto to = name.find('-', from + 1);
        const auto time = std::strtoll(name.substr(from + 1, to - from - 1).c_str(), nullptr, 10);
        notes.push_back({time, name});
    }
    if (error)
        return error == std::errc::no_such_file_or_directory
                   ? Result<void>()
                   : Result<void>(Failure{error.message(), error.value()});
    // Oldest first, since keep_locked compares each text with the latest version kept before it.
    std::sort(notes.begin(), notes.end());
    Result<void> all;
    for (const auto& [time, name] : notes) {
        stop_here_at_exit();
        // One failure does not hold up the others; the first is returned at the end.
        if (auto taken = take_up(name); !taken.ok() && all.ok()) all = taken;
    }
    return all;
}

// One pending text made a version, under the store's lock: another program that took it up
// first has removed its note, and one whose save still moves the text in holds the note.
Result<void> VersionStore::take_up(const std::string& note) {
    // Taken before the note is opened, so two programs cannot both make a version of the same
    // text.
    const auto lock = TRY(StoreLock::take(system_, root_));
    const auto folder = root_ / "pending";
    const OwnedFd dir(system_.openat(AT_FDCWD, utf8_of(folder).c_str(), O_RDONLY | O_DIRECTORY));
    if (!dir) return last_os_failure();
    const OwnedFd held(system_.openat(dir.get(), note.c_str(), O_RDONLY));
    if (!held) return errno == ENOENT ? Result<void>() : Result<void>(last_os_failure());
    // Not waited for: that would hold up the whole store behind one save. The note stays for a
    // later call.
    if (system_.flock(held.get(), LOCK_EX | LOCK_NB) != 0) return {};
    const auto name = note.substr(0, note.size() - kNoteSuffix.size());
    const auto json = Json::parse(TRY(read_rest(system_, held.get())), nullptr, false);
    const auto path = json.is_object() && json.contains("path") && json["path"].is_string()
                          ? path_from_page(json["path"].get<std::string>())
                          : std::nullopt;
    if (!path || !json.contains("time") || !json["time"].is_number_integer()) {
        std::fprintf(stderr, "tessavin-notepad: note d’historique illisible : %s mise de côté\n",
                     utf8_of(folder / note).c_str());
        // Set aside under a name that no longer ends in ".json", so it is not met again at each
        // call; its text stays in the folder.
        system_.renameat2(dir.get(), note.c_str(), (note + ".damaged").c_str(), 0);
        return {};
    }
    auto bytes = read_file_bytes(utf8_of(folder / name), system_);
    stop_here_at_exit();
    if (bytes.ok()) {
        // If the process ends before the text is removed, the next call comes here again with the
        // same bytes, and keep_locked finds them as the latest version and adds nothing.
        TRY(keep_locked(*path, bytes.value(), json["time"].get<std::int64_t>()));
        if (system_.unlinkat(dir.get(), name.c_str()) != 0) return last_os_failure();
    } else if (bytes.failure().os_error != ENOENT) {
        return bytes.failure();
    }
    // The text went first: a note alone names nothing and goes the next time.
    if (system_.unlinkat(dir.get(), note.c_str()) != 0) return last_os_failure();
    return sync_folder(system_, dir.get());
}

// Oldest first. Pending texts are taken up beforehand, so a save just made already shows; if that
// fails, the versions kept so far are still listed.
Result<std::vector<Version>> VersionStore::list(const std::string& path) {
    report_pending_failure(take_up_pending(path));
    return TRY(load_index(path)).versions;
}

Result<std::string> VersionStore::read(const std::string& path, std::string_view id) {
    report_pending_failure(take_up_pending(path));
    const auto index = TRY(load_index(path));
    // The id is looked up in this file's index before any path is built from it, so only ids that
    // passed is_id reach the disk. Versions sharing an id have the same bytes, so the first one
    // will do.
    const auto found = std::find_if(index.versions.begin(), index.versions.end(),
                                    [id](const Version& version) { return version.id == id; });
    if (found == index.versions.end()) {
        return Failure{"aucune version " + std::string(id) + " de ce fichier"};
    }
    const auto object = root_ / "objects" / found->id.substr(0, 2) / (found->id + ".br");
    auto stream = TRY(read_file_bytes(utf8_of(object), system_));
    auto bytes = TRY(decompress(stream, found->size));
    // The object's name is the hash of its text, so hashing again finds damage that still
    // decompresses to the right length.
    if (sha256_hex(bytes) != found->id) {
        return Failure{"le texte gardé est abîmé (son empreinte ne correspond plus)"};
    }
    return bytes;
}

// Removes the index first, then lets apply_budget delete the objects no other file's index names.
// A file without versions counts as done.
Result<void> VersionStore::forget(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(root_, error);
    if (error) return Failure{error.message(), error.value()};
    const auto lock = TRY(StoreLock::take(system_, root_));
    auto index = TRY(load_index(path));
    if (index.versions.empty()) return {};
    const OwnedFd dir(
        system_.openat(AT_FDCWD, utf8_of(root_ / "files").c_str(), O_RDONLY | O_DIRECTORY));
    if (!dir || system_.unlinkat(dir.get(), index.name.c_str()) != 0) return last_os_failure();
    return apply_budget();
}

// Copies the versions of one file into another's history and leaves the source as it is. Only
// index rows are copied: the objects are shared, so the space used does not grow.
Result<void> VersionStore::carry(const std::string& from, const std::string& to, std::int64_t now) {
    if (key_of(from) == key_of(to)) return {};
    // Before the lock, which take_up takes itself.
    report_pending_failure(take_up_pending(from));
    std::error_code error;
    std::filesystem::create_directories(root_, error);
    if (error) return Failure{error.message(), error.value()};
    const auto lock = TRY(StoreLock::take(system_, root_));
    const auto source = TRY(load_index(from));
    if (source.versions.empty()) return {};
    auto target = TRY(load_index(to));
    // Time and id together tell versions apart, so carrying the same history twice adds nothing.
    std::set<std::pair<std::int64_t, std::string>> seen;
    for (const auto& version : target.versions) seen.insert({version.time, version.id});
    for (const auto& version : source.versions) {
        if (seen.insert({version.time, version.id}).second) target.versions.push_back(version);
    }
    target.versions = retained(std::move(target.versions), now, limits_);
    return save_index(target);
}

struct VersionStore::Indexes {
    std::vector<Index> all;
    bool all_read = true;  // none was damaged
};

// Does not lock: indexes are replaced whole by a rename, so each one is read entirely old or
// entirely new. No folder yet means no indexes.
Result<VersionStore::Indexes> VersionStore::read_indexes() {
    Indexes found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "files", error)) {
        const auto name = utf8_of(entry.path().filename());
        if (!name.ends_with(kIndexSuffix)) continue;
        auto text = read_file_bytes(utf8_of(entry.path()), system_);
        const auto json = text.ok() ? Json::parse(text.value(), nullptr, false) : Json();
        auto versions = versions_of(json);
        const auto path =
            versions.ok() ? path_from_page(json["path"].get<std::string>()) : std::nullopt;
        if (!path) {
            // Remembered because an index that cannot be read may still name objects: apply_budget
            // deletes none then.
            found.all_read = false;
            continue;
        }
        found.all.push_back({*path, name, std::move(versions).value()});
    }
    if (error && error != std::errc::no_such_file_or_directory) {
        return Failure{error.message(), error.value()};
    }
    return found;
}

namespace {

// Each object's stored size, counted once however many versions name it.
std::map<std::string, std::uint64_t> objects_named(const std::vector<Version>& versions,
                                                   std::map<std::string, std::uint64_t> objects) {
    for (const auto& version : versions) objects[version.id] = version.stored;
    return objects;
}

std::uint64_t total_of(const std::map<std::string, std::uint64_t>& objects) {
    std::uint64_t total = 0;
    for (const auto& [id, stored] : objects) total += stored;
    return total;
}

}  // namespace

Result<std::uint64_t> VersionStore::used() {
    const auto indexes = TRY(read_indexes());
    std::map<std::string, std::uint64_t> objects;
    for (const auto& index : indexes.all)
        objects = objects_named(index.versions, std::move(objects));
    return total_of(objects);
}

Result<void> VersionStore::set_budget(std::uint64_t budget) {
    std::error_code error;
    std::filesystem::create_directories(root_, error);
    if (error) return Failure{error.message(), error.value()};
    const auto lock = TRY(StoreLock::take(system_, root_));
    TRY(write_whole(root_, "budget.json", Json{{"budget", budget}}.dump() + "\n"));
    // The file serves later stores, through limits_of; this store has its limits already and needs
    // the new one for the call below, which drops versions at once if the budget shrank.
    limits_.budget = budget;
    return apply_budget();
}

// Only the budget is stored; the other limits keep their defaults. A missing or malformed file
// gives the defaults too, not an error.
HistoryLimits limits_of(const std::filesystem::path& root) {
    HistoryLimits limits;
    auto text = read_file_bytes(utf8_of(root / "budget.json"));
    if (!text.ok()) return limits;
    const auto json = Json::parse(text.value(), nullptr, false);
    if (json.is_object() && json.contains("budget") && json["budget"].is_number_unsigned()) {
        limits.budget = json["budget"].get<std::uint64_t>();
    }
    return limits;
}

// Past the budget, the oldest versions of all files go; then every object no index names,
// and temporaries a cut-short change left (none is under way: the caller holds the lock).
Result<void> VersionStore::apply_budget() {
    auto [indexes, all_read] = TRY(read_indexes());
    std::error_code error;
    std::map<std::string, std::uint64_t> objects;              // id → stored size
    // One entry per version, so the loop below can go on until no version is left.
    std::vector<std::pair<std::int64_t, std::size_t>> by_age;  // time, index
    for (std::size_t at = 0; at < indexes.size(); ++at) {
        objects = objects_named(indexes[at].versions, std::move(objects));
        for (const auto& version : indexes[at].versions) by_age.push_back({version.time, at});
    }
    auto total = total_of(objects);
    if (total > limits_.budget) {
        std::sort(by_age.begin(), by_age.end());
        std::set<std::size_t> changed;
        for (const auto& [time, at] : by_age) {
            if (total <= limits_.budget) break;
            auto& versions = indexes[at].versions;
            // The entries come in order of time and each index gives up its own oldest, so
            // versions leave oldest first across all files.
            const auto oldest = std::min_element(versions.begin(), versions.end(), older);
            const auto id = oldest->id;
            versions.erase(oldest);
            changed.insert(at);
            const bool still_named = std::any_of(indexes.begin(), indexes.end(), [&](auto& i) {
                return std::any_of(i.versions.begin(), i.versions.end(),
                                   [&](const Version& v) { return v.id == id; });
            });
            // Space is freed only with the last version naming an object. Budget 100, A of 60
            // bytes in two files and a newer B of 50: the total is 110, dropping the first A
            // leaves 110, dropping the second gives 50, and B stays.
            if (!still_named) total -= objects[id];
        }
        // Indexes are saved before objects are deleted, so a crash in between leaves spare
        // objects, not versions without a text. Each changed index is written once, however many
        // versions it lost.
        for (const auto at : changed) TRY(save_index(indexes[at]));
    }
    if (!all_read) return {};
    std::set<std::string> named;
    for (const auto& index : indexes) {
        for (const auto& version : index.versions) named.insert(version.id + ".br");
    }
    for (const auto& folder : std::filesystem::directory_iterator(root_ / "objects", error)) {
        std::error_code inner;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path(), inner)) {
            const auto name = utf8_of(entry.path().filename());
            // Temporaries are not in `named` either, so they go here as well. A removal that fails
            // is passed over and tried again at the next change.
            if (!named.contains(name)) std::filesystem::remove(entry.path(), inner);
        }
    }
    // Here only temporaries go: indexes set aside as damaged stay.
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "files", error)) {
        std::error_code inner;
        if (utf8_of(entry.path().filename()).find(kTemporaryMark) != std::string::npos) {
            std::filesystem::remove(entry.path(), inner);
        }
    }
    return {};
}

void take_up_pending_in_background(std::filesystem::path root, HistoryLimits limits) {
    auto& worker = background_worker();
    std::lock_guard lock(worker.mutex);
    // A root already waiting is not queued twice; the latest limits replace the earlier ones.
    worker.roots.insert_or_assign(std::move(root), limits);
    worker.woken.notify_one();
    // The first call starts the thread and registers the exit handler; later ones only wake it.
    if (std::exchange(worker.started, true)) return;
    // Registered after the libraries' own: runs before they are torn down.
    std::atexit([] {
        auto& ending = background_worker();
        std::unique_lock waiting(ending.mutex);
        ending.exiting = true;
        ending.woken.notify_one();
        // A moment for a thread between two steps; one deep in a hash or a compression stops
        // at the step's end, where it touches nothing the exit destroys.
        ending.parked_or_idle.wait_for(waiting, std::chrono::milliseconds(20),
                                       [&] { return ending.parked || !ending.busy; });
    });
    std::thread([] {
        on_worker_thread = true;
        auto& self = background_worker();
        for (;;) {
            std::unique_lock waiting(self.mutex);
            self.busy = false;
            self.parked_or_idle.notify_all();
            self.woken.wait(waiting, [&] { return !self.roots.empty() || self.exiting; });
            // Released because stop_here_at_exit locks the same mutex. When the wake-up was for
            // the exit, the thread parks there and never reaches begin() on an empty queue;
            // otherwise the queue still has an entry, as only this thread removes any.
            waiting.unlock();
            stop_here_at_exit();
            waiting.lock();
            auto [folder, limits_then] = *self.roots.begin();
            // Removed before the work starts, so a save during the work queues the root again and
            // its text is not missed.
            self.roots.erase(self.roots.begin());
            self.busy = true;
            // The work runs without the mutex, so saves can queue their roots and the exit handler
            // can run meanwhile.
            waiting.unlock();
            // An exception leaving a thread would end the whole process; here it is reported and
            // the loop goes on.
            try {
                report_pending_failure(VersionStore(folder, limits_then).take_up_pending());
            } catch (const std::exception& error) {
                report_pending_failure(Failure{error.what()});
            }
        }
    }).detach();
}

}  // namespace tessavin
