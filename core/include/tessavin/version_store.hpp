#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessavin/file_system.hpp"
#include "tessavin/result.hpp"

namespace tessavin {

// One earlier text of a file: its object's id (the SHA-256 of its bytes), when it stopped
// being the file's (milliseconds since 1970), its size and its compressed size.
struct Version {
    std::string id;
    std::int64_t time = 0;
    std::uint64_t size = 0;
    std::uint64_t stored = 0;
};

struct HistoryLimits {
    std::uint64_t budget = 300'000'000;   // bytes of objects in the whole store
    std::uint64_t big_file = 50'000'000;  // past this, a file keeps only its newest versions
    std::size_t big_file_versions = 3;
};

// The versions of a file worth keeping at `now`, oldest first: all of the last 24 hours, the
// newest of each day for 30 days, then the newest of each week; only the newest few when
// the file is now over the big-file size.
std::vector<Version> retained(std::vector<Version> versions, std::int64_t now,
                              const HistoryLimits& limits);

// The limits of the store at `root`: its budget as set_budget left it, if it did.
HistoryLimits limits_of(const std::filesystem::path& root);

// `$XDG_DATA_HOME/tessavin-notepad/history` (XDG_DATA_HOME unset or relative:
// `~/.local/share`), or nothing when there is no home folder.
std::optional<std::filesystem::path> default_history_root();

// The history of saved files (docs/ARCHITECTURE.md, "The history of saved files"): objects
// named by their hash, one index per file, every change written aside and renamed, one change
// at a time across programs. Paths are the files' absolute UTF-8 paths.
class VersionStore {
  public:
    explicit VersionStore(std::filesystem::path root, HistoryLimits limits = {},
                          FileSystem& system = real_file_system());

    // Keeps `bytes` as the text `path` held until `time`, then applies what is kept and the
    // budget. A text the file's newest version already holds is not added again.
    Result<void> keep(const std::string& path, std::string_view bytes, std::int64_t time);

    // Moves the synced backup of the text `path` held until `time` (`backup`, an absolute path)
    // into the store's pending area, where it is durable and kept later by
    // take_up_pending. False, the backup left where it is, when the store is on another file
    // system or cannot take it.
    bool take_backup(const std::string& backup, const std::string& path, std::int64_t time);

    // Keeps the pending texts (only those of `path`, when given), oldest first, and removes
    // them; one a save is still moving in is left for the next time.
    Result<void> take_up_pending(const std::optional<std::string>& path = std::nullopt);

    // The file's versions, oldest first, its pending texts kept first; none when it has no
    // history.
    Result<std::vector<Version>> list(const std::string& path);

    // The bytes of one of the file's versions, checked against their hash.
    Result<std::string> read(const std::string& path, std::string_view id);

    // Forgets the file's whole history (its objects go when no other file names them).
    Result<void> forget(const std::string& path);

    // The bytes of objects the store holds, each counted once (what the budget counts).
    Result<std::uint64_t> used();

    // Keeps `budget` as the store's own from now on (in `budget.json`), and applies it.
    Result<void> set_budget(std::uint64_t budget);

    // Adds the versions of `from` to those of `to` (a file saved under a new name).
    Result<void> carry(const std::string& from, const std::string& to, std::int64_t now);

  private:
    struct Index;
    Result<Index> load_index(const std::string& path);
    Result<void> save_index(const Index& index);
    Result<void> write_whole(const std::filesystem::path& folder, const std::string& name,
                             std::string_view bytes);
    Result<void> apply_budget();
    struct Indexes;
    Result<Indexes> read_indexes();
    Result<void> keep_locked(const std::string& path, std::string_view bytes, std::int64_t time);
    Result<void> take_up(const std::string& note);

    std::filesystem::path root_;
    HistoryLimits limits_;
    FileSystem& system_;
};

// Has the process's one background thread take up the pending texts of the store at `root`
// (VersionStore::take_up_pending). Nothing waits for it: a pending text is durable, and what
// is left at exit is taken up at the next start or before the file's versions are listed.
void take_up_pending_in_background(std::filesystem::path root, HistoryLimits limits = {});

// Milliseconds since 1970, now.
std::int64_t now_in_milliseconds();

}  // namespace tessavin
