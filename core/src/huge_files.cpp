/*
 * Keeps the open huge files in one table, each under a random id and tied to the document that
 * opened it. Looking up or closing one file takes both the id and the document. Removals all go
 * through forget_if, which takes the entries out under the mutex and passes their files to let_go
 * once it is released.
 */
#include "tessavin/huge_files.hpp"

#include <thread>

#include "random_id.hpp"

namespace tessavin {
namespace {

// A file let go stops its follower, which may be in a read from a disk that hangs: it is let
// go off the caller's thread (the main loop's), never waited for there.
void let_go(std::vector<std::shared_ptr<HugeFile>> files) {
    // The thread's body is empty: the files are dropped with its captured list when it ends.
    if (!files.empty()) std::thread([gone = std::move(files)] {}).detach();
}

}  // namespace
std::optional<std::string> HugeFiles::add(std::string_view document,
                                          std::unique_ptr<HugeFile> file) {
    std::lock_guard lock(mutex_);
    std::size_t held = 0;
    // Counted under the same lock as the insertion, so two calls to add cannot both take the last
    // place.
    for (const auto& [id, kept] : files_) held += kept.document == document ? 1 : 0;
    if (held >= kMaxOpenPerDocument) return std::nullopt;
    std::string id = random_id();
    files_.emplace(id, Kept{std::string(document), std::move(file)});
    return id;
}

std::shared_ptr<HugeFile> HugeFiles::find(std::string_view document, std::string_view id) const {
    std::lock_guard lock(mutex_);
    const auto found = files_.find(id);
    if (found == files_.end() || found->second.document != document) return nullptr;
    // The shared pointer keeps the file open for its user even if the entry is closed meanwhile.
    return found->second.file;
}

void HugeFiles::close(std::string_view document, std::string_view id) {
    forget_if([document, id](std::string_view its_id, const Kept& kept) {
        return its_id == id && kept.document == document;
    });
}

void HugeFiles::forget(std::string_view document) {
    forget_if([document](std::string_view, const Kept& kept) { return kept.document == document; });
}

void HugeFiles::forget_all() {
    forget_if([](std::string_view, const Kept&) { return true; });
}

void HugeFiles::forget_if(const std::function<bool(std::string_view, const Kept&)>& gone) {
    std::vector<std::shared_ptr<HugeFile>> gone_files;
    {
        std::lock_guard lock(mutex_);
        for (auto entry = files_.begin(); entry != files_.end();) {
            if (gone(entry->first, entry->second)) {
                // Moved out before the erase, so that no file is destroyed while the mutex is
                // held.
                gone_files.push_back(std::move(entry->second.file));
                entry = files_.erase(entry);
            } else {
                ++entry;
            }
        }
    }
    let_go(std::move(gone_files));
}

}  // namespace tessavin
