// The read-only view of files too big for the editor: its commands over HugeFiles.
#include "tessavin/app_state.hpp"
#include "tessavin/commands.hpp"
#include "tessavin/file_system.hpp"
#include "tessavin/text.hpp"

namespace tessavin {
namespace {

// Answers the page's commands on a huge file by turning calls on HugeFile into Json or a French
// error message. Opening a file registers it with the state under a document and hands back a view
// name; the commands for lines, search, count and copy pass that pair again to find the file, and
// fail with the same message when nothing is found under it. Closing drops the pair. The copy
// differs from its neighbours in returning the copied text as a typed result rather than as Json.
std::string huge_failure(std::string_view path, std::string_view reason) {
    return "Lecture impossible de " + lossy_text(path) + " : " + std::string(reason);
}

// Shared by the opening answer and by the answers for lines, so a page that keeps asking for lines
// also learns how far the index has grown.
Json progress_json(const HugeFile::Progress& progress) {
    return Json{{"lines", progress.lines},
                {"indexed", progress.indexed},
                {"size", progress.size},
                {"done", progress.done}};
}

std::string unknown_view(std::string_view view) {
    return "Vue " + std::string(view) + " inconnue ou déjà fermée";
}

// No match is a successful search answered with null, which keeps it apart from a search that
// failed.
Json match_json(const std::optional<HugeMatch>& match) {
    if (!match) return nullptr;
    return Json{{"line", match->line}, {"column", match->column}, {"length", match->length}};
}

}  // namespace

// A file exactly at the limit still counts as editable. When the status can't be read the answer
// is false, so a missing file is not reported as too big.
bool is_past_editable_limit(const std::string& path) {
    FileStatus status{};
    return stat_path(path, status) == 0 &&
           static_cast<std::uint64_t>(status.st_size) > TextStreams::kMaxFileSize;
}

Outcome open_huge_file(AppState& state, std::string_view document, const std::string& path,
                       std::optional<Encoding> forced) {
    auto opened = HugeFile::open(path, forced);
    if (!opened.ok()) return Outcome::failure(huge_failure(path, opened.failure().reason));
    auto file = std::move(opened).value();
    Json answer = progress_json(file->progress());
    answer["encoding"] = std::string(info(file->encoding()).name);
    // The key is present only when the encoding is in doubt; its absence means false.
    if (file->unsure()) answer["unsure"] = true;
    const auto view = state.huge_files().add(document, std::move(file));
    if (!view) {
        return Outcome::failure(
            huge_failure(path, "trop de grands fichiers ouverts (" +
                                   std::to_string(HugeFiles::kMaxOpenPerDocument) + " au plus)"));
    }
    answer["view"] = *view;
    return Outcome::success(std::move(answer));
}

Outcome huge_file_lines(AppState& state, std::string_view document, std::string_view view,
                        std::uint64_t first, std::size_t count) {
    const auto file = state.huge_files().find(document, view);
    if (!file) return Outcome::failure(unknown_view(view));
    const auto lines = file->lines(first, count);
    if (!lines.ok()) return Outcome::failure("Lecture impossible : " + lines.failure().reason);
    Json texts = Json::array();
    Json cut = Json::array();
    for (std::size_t at = 0; at < lines.value().size(); ++at) {
        texts.push_back(lines.value()[at].text);
        // Cut lines are given by their number in the file, not by their place in the answer: with
        // first at 100, a cut third line is listed as 102.
        if (lines.value()[at].cut) cut.push_back(first + at);
    }
    // Read after the lines were fetched, so the count may already include lines indexed in the
    // meantime.
    Json answer = progress_json(file->progress());
    answer["first"] = first;
    answer["texts"] = std::move(texts);
    answer["cut"] = std::move(cut);
    return Outcome::success(std::move(answer));
}

Outcome find_in_huge_file(AppState& state, std::string_view document, std::string_view view,
                          const HugeQuery& query, std::uint64_t line, std::size_t column,
                          bool backward) {
    const auto file = state.huge_files().find(document, view);
    if (!file) return Outcome::failure(unknown_view(view));
    const auto found = file->find(query, line, column, backward);
    if (!found.ok()) return Outcome::failure("Recherche impossible : " + found.failure().reason);
    return Outcome::success(match_json(found.value()));
}

Outcome count_in_huge_file(AppState& state, std::string_view document, std::string_view view,
                           const HugeQuery& query) {
    const auto file = state.huge_files().find(document, view);
    if (!file) return Outcome::failure(unknown_view(view));
    const auto counted = file->count(query);
    if (!counted.ok()) {
        return Outcome::failure("Recherche impossible : " + counted.failure().reason);
    }
    return Outcome::success(Json{{"count", counted.value()}});
}

// Both failures are rebuilt with a message ready to show, while a success passes through
// unchanged, including its mark for a copy stopped at the cap.
Result<HugeFile::Copied> copy_huge_file_lines(AppState& state, std::string_view document,
                                              std::string_view view, std::uint64_t first,
                                              std::uint64_t last, std::size_t column,
                                              std::optional<std::size_t> end_column) {
    const auto file = state.huge_files().find(document, view);
    if (!file) return Failure{unknown_view(view)};
    auto copied = file->copy_lines(first, last, column, end_column);
    if (!copied.ok()) return Failure{"Copie impossible : " + copied.failure().reason};
    return copied;
}

// Answers null without looking the view up first, so the unknown view message is not used here.
Outcome close_huge_file(AppState& state, std::string_view document, std::string_view view) {
    state.huge_files().close(document, view);
    return Outcome::success(nullptr);
}

}  // namespace tessavin
