// The own commands of the history of saved files, over the store in the user's data folder.
#include <cstdio>

#include "tessavin/commands.hpp"
#include "tessavin/text_encoding.hpp"
#include "tessavin/version_store.hpp"

namespace tessavin {
namespace {

Failure in_history(Failure failure) {
    failure.reason = "Historique inaccessible : " + failure.reason;
    return failure;
}

Result<VersionStore> user_store() {
    const auto root = default_history_root();
    if (!root) return Failure{"HOME introuvable"};
    return VersionStore(*root);
}

// The text the page gets: decoded as opening the file would read those bytes.
Result<Json> version_text(const std::string& bytes, std::optional<Encoding> forced) {
    const auto encoding = TRY(detect_encoding(bytes, forced)).encoding;
    std::string text;
    if (encoding == Encoding::Utf8) {
        text = bytes;
    } else {
        StreamDecoder decoder(encoding);
        const auto used = decoder.decode(bytes, text);
        if (!used || *used != bytes.size()) {
            return Failure{"le texte n’a pas pu être converti depuis " +
                           std::string(info(encoding).label)};
        }
    }
    return Json{{"text", std::move(text)}, {"encoding", std::string(info(encoding).name)}};
}

}  // namespace

void keep_replaced_text(const std::string& path, std::string_view replaced,
                        std::string_view content, const std::optional<std::string>& from) {
    auto store = user_store();
    auto kept = store.ok() ? Result<void>() : Result<void>(store.failure());
    const auto now = now_in_milliseconds();
    if (kept.ok() && from) kept = store.value().carry(*from, path, now);
    // An empty text loses nothing (a new file is made empty, then saved over).
    if (kept.ok() && !replaced.empty() && replaced != content)
        kept = store.value().keep(path, replaced, now);
    if (!kept.ok()) {
        std::fprintf(stderr, "tessavin-notepad: %s pas gardé dans l’historique : %s\n",
                     path.c_str(), kept.failure().reason.c_str());
    }
}

Outcome list_versions(const std::string& path) {
    auto store = TRY(user_store().map_failure(in_history));
    const auto versions = TRY(store.list(path).map_failure(in_history));
    Json list = Json::array();
    for (auto at = versions.rbegin(); at != versions.rend(); ++at) {
        list.push_back(Json{{"id", at->id}, {"time", at->time}, {"size", at->size}});
    }
    return Outcome::success(std::move(list));
}

Outcome read_version(const std::string& path, const std::string& id,
                     std::optional<Encoding> forced) {
    auto store = TRY(user_store().map_failure(in_history));
    const auto bytes = TRY(store.read(path, id).map_failure(in_history));
    return TRY(version_text(bytes, forced).map_failure(in_history));
}

Outcome forget_versions(const std::string& path) {
    auto store = TRY(user_store().map_failure(in_history));
    TRY(store.forget(path).map_failure(in_history));
    return Outcome::success(nullptr);
}

}  // namespace tessavin
