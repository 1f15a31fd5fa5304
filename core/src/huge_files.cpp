#include "tessavin/huge_files.hpp"

#include "random_id.hpp"

namespace tessavin {
std::optional<std::string> HugeFiles::add(std::string_view document,
                                          std::unique_ptr<HugeFile> file) {
    std::lock_guard lock(mutex_);
    std::size_t held = 0;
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
    return found->second.file;
}

void HugeFiles::close(std::string_view document, std::string_view id) {
    std::shared_ptr<HugeFile> closed;  // its follower stops outside the lock
    std::lock_guard lock(mutex_);
    const auto found = files_.find(id);
    if (found == files_.end() || found->second.document != document) return;
    closed = std::move(found->second.file);
    files_.erase(found);
}

void HugeFiles::forget(std::string_view document) {
    std::lock_guard lock(mutex_);
    std::erase_if(files_,
                  [document](const auto& entry) { return entry.second.document == document; });
}

void HugeFiles::forget_all() {
    std::lock_guard lock(mutex_);
    files_.clear();
}

}  // namespace tessavin
