// The own commands of the history of saved files, over the store in the user's data folder.
#include <cstdio>
#include <exception>

#include "tessavin/commands.hpp"
#include "tessavin/encodings.hpp"
#include "tessavin/files.hpp"
#include "tessavin/text.hpp"
#include "tessavin/text_encoding.hpp"
#include "tessavin/version_store.hpp"

namespace tessavin {
namespace {

// Serves the page's requests on the history of saved files and feeds that history from saves.
// Commands open the store afresh through user_store or default_history_root, and their failures
// carry the history prefix. A save uses two calls: history_keeper gives a callback that moves the
// old text aside as pending, then keep_replaced_text wakes the background thread for it, or keeps
// the old text directly when it was not taken. Those two only return false or print to stderr on
// trouble, so the save itself stands.
Failure in_history(Failure failure) {
    failure.reason = "Historique inaccessible : " + failure.reason;
    return failure;
}

// The limits are read from disk at each call, so a budget changed by another program counts from
// the next command on.
Result<VersionStore> user_store() {
    const auto root = default_history_root();
    if (!root) return Failure{"HOME introuvable"};
    return VersionStore(*root, limits_of(*root));
}

// The text the page gets: decoded as opening the file would read those bytes.
Result<Json> version_text(const std::string& bytes, std::optional<Encoding> forced) {
    const Encoding encoding = TRY(detect_encoding(bytes, forced)).encoding;
    std::string text;
    // UTF-8 bytes go through as they are; other encodings are converted to UTF-8 for the page.
    if (encoding == Encoding::Utf8) {
        text = bytes;
    } else {
        StreamDecoder decoder(encoding);
        const auto used = decoder.decode(bytes, text);
        // A decoder that fails or stops before the last byte is an error, so the page never takes
        // part of a text for the whole.
        if (!used || *used != bytes.size()) {
            return Failure{"le texte n’a pas pu être converti depuis " +
                           std::string(info(encoding).label)};
        }
        decoder.finish(text);
    }
    return Json{{"text", std::move(text)}, {"encoding", std::string(info(encoding).name)}};
}

}  // namespace

// The callback copies the path but holds the content only as a view: the buffer behind it must
// outlive the returned Replaced.
Replaced history_keeper(const std::string& path, std::string_view content) {
    Replaced replaced;
    replaced.take_backup = [path, content](const std::string& backup, std::string_view old) {
        // An empty text loses nothing (a new file is made empty, then saved over).
        if (old.empty() || old == content) return false;
        try {
            auto store = user_store();
            // True means the old text is now pending in the store; false means it was not taken,
            // and keep_replaced_text then goes by replaced.text.
            return store.ok() && store.value().take_backup(backup, path, now_in_milliseconds());
        } catch (const std::exception&) {
            return false;  // kept at once instead
        }
    };
    return replaced;
}

// Second half of a save, with the Replaced that history_keeper made. Each step runs only while
// `kept` is still a success, so the first failure is the one reported.
void keep_replaced_text(const std::string& path, const Replaced& replaced, std::string_view content,
                        const std::optional<std::string>& from) {
    Result<void> kept;
    // The file is saved already: nothing the history meets (out of memory included) may
    // turn that into a failure.
    try {
        auto store = user_store();
        if (!store.ok()) kept = store.failure();
        const auto now = now_in_milliseconds();
        // The history of the file this one was saved from is carried over first, so the text kept
        // below joins the merged list.
        if (kept.ok() && from) kept = store.value().carry(*from, path, now);
        // The text already lies in the pending folder: only the thread needs waking, and the save
        // does not wait for hashing or compression.
        if (kept.ok() && replaced.taken) {
            // The root can be dereferenced: user_store succeeded above, which it does only when
            // there is one.
            const auto root = *default_history_root();
            take_up_pending_in_background(root, limits_of(root));
        } else if (kept.ok() && !replaced.text.empty() && replaced.text != content) {
            kept = store.value().keep(path, replaced.text, now);
        }
    } catch (const std::exception& error) {
        kept = Failure{error.what()};
    }
    if (!kept.ok()) {
        std::fprintf(stderr, "tessavin-notepad: %s pas gardé dans l’historique : %s\n",
                     path.c_str(), kept.failure().reason.c_str());
    }
}

void take_up_pending_versions() {
    if (const auto root = default_history_root()) {
        take_up_pending_in_background(*root, limits_of(*root));
    }
}

Outcome list_versions(const std::string& path) {
    auto store = TRY(user_store().map_failure(in_history));
    const auto versions = TRY(store.list(path).map_failure(in_history));
    Json list = Json::array();
    // The store lists the oldest first and the page gets the newest first.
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

// Keeps the page's text as a version without saving the file, in the bytes a save in that encoding
// would give where it can be converted.
Outcome keep_version(const std::string& path, std::string_view content, Encoding encoding) {
    if (!is_utf8(content)) return in_history(Failure{std::string(kInvalidUtf8Reason)});
    const auto& format = info(encoding);
    // A text no save would write is kept as the page holds it, in UTF-8: better than nothing.
    std::string encoded;
    if (encoding != Encoding::Utf8 && saves_in(format)) {
        if (auto converted = encode_text(content, encoding); converted.ok()) {
            encoded = std::move(converted).value();
            // The view now points into `encoded`, which is declared outside the block so that it
            // lives until the store has read it.
            content = encoded;
        }
    }
    auto store = TRY(user_store().map_failure(in_history));
    // An empty text loses nothing.
    if (!content.empty())
        TRY(store.keep(path, content, now_in_milliseconds()).map_failure(in_history));
    return Outcome::success(nullptr);
}

Outcome history_size() {
    // The root is looked up once, so the use and the budget reported belong to the same folder.
    const auto root = default_history_root();
    if (!root) return in_history(Failure{"HOME introuvable"});
    const auto limits = limits_of(*root);
    const auto used = TRY(VersionStore(*root, limits).used().map_failure(in_history));
    return Outcome::success(Json{{"used", used}, {"budget", limits.budget}});
}

Outcome set_history_budget(std::uint64_t budget) {
    // Refused before the store is opened: a budget that is too small deletes nothing.
    if (budget < kLeastHistoryBudget) {
        return in_history(Failure{"une taille de " + size_text(budget) + " est trop petite (" +
                                  size_text(kLeastHistoryBudget) + " au moins)"});
    }
    auto store = TRY(user_store().map_failure(in_history));
    TRY(store.set_budget(budget).map_failure(in_history));
    // The size is read again after older versions may have been dropped, so the page gets the new
    // use along with the new budget.
    return history_size();
}

Outcome forget_versions(const std::string& path) {
    auto store = TRY(user_store().map_failure(in_history));
    TRY(store.forget(path).map_failure(in_history));
    return Outcome::success(nullptr);
}

}  // namespace tessavin
