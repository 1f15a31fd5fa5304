#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tessavin/encodings.hpp"
#include "tessavin/file_system.hpp"
#include "tessavin/files.hpp"
#include "tessavin/huge_files.hpp"
#include "tessavin/outcome.hpp"
#include "tessavin/responder.hpp"

namespace tessavin {

class AppState;
class FileDialogs;

// The own commands, once their page arguments are decoded. Each returns the
// value for the page or its French Command error; none throws.

// The launch file, once: {"path", "content"}, or null.
Outcome open_from_arg(AppState& state);

// "Lecture impossible de {} : {}"
Outcome read_text_file(const std::string& path);

// A file in parts, for big files, kept for the calling `document`: the first part now, as
// {"stream", "text", "loaded", "size", "done", "encoding"} ("stream" is the id to read the
// rest with; "loaded" and "size" count the file's bytes; "encoding" is the canonical name of
// the one it was read in: `forced`, or the one found); "Lecture impossible de {} : {}", also
// for a file that is not text in that encoding.
Outcome open_text_stream(AppState& state, std::string_view document, const std::string& path,
                         std::optional<Encoding> forced = std::nullopt);

// The launch file in parts, once: {"path"} and the members above, or null; a file past the
// editor's limit is not read but answered {"path", "huge": true}, for open_huge_file.
Outcome open_launch_stream(AppState& state, std::string_view document);

// The same two, in the stream's place the document took when the call came
// (TextStreams::reserve; none: refused as too many), so that the file can be read off the
// main thread: a document gone meanwhile keeps nothing.
Outcome open_text_stream_in(AppState& state, std::string_view document,
                            const std::optional<std::string>& place, const std::string& path,
                            std::optional<Encoding> forced = std::nullopt);
Outcome open_launch_stream_in(AppState& state, std::string_view document,
                              const std::optional<std::string>& place);

// The next part of a stream the document opened: {"text", "loaded", "size", "done"};
// "Lecture impossible : flux {} inconnu ou déjà terminé".
Outcome read_text_stream(AppState& state, std::string_view document, std::string_view stream);

// Closes a stream the document no longer reads: null, whether it was open or not.
Outcome close_text_stream(AppState& state, std::string_view document, std::string_view stream);

// The read-only view of a file too big for the editor (huge_files.hpp), kept for the calling
// `document`. Opens the file and indexes its first block, the rest in the background:
// {"view", "encoding", "unsure"?, "lines", "indexed", "size", "done"} (the index so far);
// "Lecture impossible de {} : {}".
Outcome open_huge_file(AppState& state, std::string_view document, const std::string& path,
                       std::optional<Encoding> forced = std::nullopt);
// Up to `count` lines from `first`, decoded: {"first", "texts", "cut" (the numbers of lines
// shown cut), and the index so far as above}. "Vue {} inconnue ou déjà fermée".
Outcome huge_file_lines(AppState& state, std::string_view document, std::string_view view,
                        std::uint64_t first, std::size_t count);
// The next match from (line, column), or the last one before it: {"line", "column",
// "length"} (columns in UTF-16 code units), or null; "Recherche impossible : {}".
Outcome find_in_huge_file(AppState& state, std::string_view document, std::string_view view,
                          const HugeQuery& query, std::uint64_t line, std::size_t column,
                          bool backward);
// {"count"}: the matches in the lines indexed so far.
Outcome count_in_huge_file(AppState& state, std::string_view document, std::string_view view,
                           const HugeQuery& query);
// Lines `first` (from `column`) to `last` (up to `end_column`, else whole), up to
// HugeFile::kMaxCopyBytes, for the clipboard. "Vue {} inconnue ou déjà fermée",
// "Copie impossible : {}".
Result<HugeFile::Copied> copy_huge_file_lines(AppState& state, std::string_view document,
                                              std::string_view view, std::uint64_t first,
                                              std::uint64_t last, std::size_t column = 0,
                                              std::optional<std::size_t> end_column = {});
// null, whether it was open or not.
Outcome close_huge_file(AppState& state, std::string_view document, std::string_view view);
// Whether the file at `path` is bigger than the editor opens (TextStreams::kMaxFileSize).
bool is_past_editable_limit(const std::string& path);

// "Écriture impossible : {}"
Outcome write_text_file(const std::string& path, std::string_view content);

// `content` saved in `encoding` by the same safe save as write_text_file (a leading U+FEFF
// asks for a byte order mark): {"stamp"}, the file as file_stamp sees it once written. A
// character the encoding cannot hold writes nothing and answers {"unencodable": {"character",
// "codePoint", "line", "column"}}. "Écriture impossible : {}"
//
// With `expected`, a stamp as file_stamp answers it or null for "no file", the save first
// looks at what stands at the path under its lock: anything else writes nothing and answers
// {"changed": the stamp found there, or null when there is no file}.
//
// The text a save replaced goes to the history of saved files, and with `from` (the path
// the document had) that path's history is carried to `path` first; neither ever fails the
// save (a failure is told on standard error).
Outcome save_text_file(const std::string& path, std::string_view content, Encoding encoding,
                       const std::optional<Json>& expected = std::nullopt,
                       const std::optional<std::string>& from = std::nullopt);

// The bytes a save of `content` in `encoding` writes, as save_text_file converts it: `content`
// itself in UTF-8 (no copy), else its conversion, kept in `encoded`. Or the answer instead, with
// nothing to write: a failure, or {"unencodable": …} as save_text_file answers it.
Result<std::string_view, Outcome> bytes_to_save(std::string_view content, Encoding encoding,
                                                std::string& encoded);

// The history of saved files (version_commands.cpp); "Historique inaccessible : {}".
// What a save of `path` with `content` does with the text it replaces: its backup moved into
// the user's store, to be kept in the background (`content` must outlive the save).
Replaced history_keeper(const std::string& path, std::string_view content);
// After that save: carries the history of `from` over, then has the replaced text kept (in
// the background when its backup was taken, else at once).
void keep_replaced_text(const std::string& path, const Replaced& replaced, std::string_view content,
                        const std::optional<std::string>& from);
// Has the texts a save left pending (the program stopped first) kept in the background.
void take_up_pending_versions();
// [{"id", "time", "size"}], newest first.
Outcome list_versions(const std::string& path);
// {"text", "encoding"}: the version's bytes read as opening the file would read them.
Outcome read_version(const std::string& path, const std::string& id,
                     std::optional<Encoding> forced);
// null, the file's history forgotten.
Outcome forget_versions(const std::string& path);
// {"used", "budget"}: the bytes the history's texts take, and the most it may hold.
Outcome history_size();
// The same, once `budget` (bytes, kLeastHistoryBudget at least) is the history's from now on,
// the oldest versions gone past it.
inline constexpr std::uint64_t kLeastHistoryBudget = 10'000'000;
Outcome set_history_budget(std::uint64_t budget);
// null once `content`, a text the page is about to drop (a reload), is a version of `path`,
// written in `encoding` as a save would write it.
Outcome keep_version(const std::string& path, std::string_view content, Encoding encoding);

// [{"name", "label"}] of every supported encoding, in the order offered.
Outcome text_encodings();

// Blocking: call from a task thread. null when cancelled; "Chemin invalide : {}".
Outcome pick_open_path(FileDialogs& dialogs);
Outcome pick_save_path(FileDialogs& dialogs, const std::optional<std::string>& default_name);

// The richer dialogs, on the main thread: `responder` is answered when the dialog closes. Open:
// text files, then every file, offered; starts in `folder` when given; a list of paths, or
// null. Save: starts in `folder`, or the home folder; a path, or null.
void pick_open_paths(FileDialogs& dialogs, const std::optional<std::string>& folder, bool multiple,
                     Responder responder);
void pick_save_path_in(FileDialogs& dialogs, const std::optional<std::string>& folder,
                       const std::optional<std::string>& default_name, Responder responder);

}  // namespace tessavin

namespace tessavin {

// What the file looks like on disk, to see whether it changed since it was read or written:
// {"size", "modified", "changed", "inode", "device"} (the times in nanoseconds; all but the
// size as decimal strings, which the page's numbers would round), or null when there is no
// such file. "Lecture impossible de {} : {}" for a folder or a file that cannot be looked at.
Outcome file_stamp(const std::string& path);

// The stamp of a file already looked at, as file_stamp answers it.
Json stamp_of(const FileStatus& status);

// Whether `stamp` is one that file_stamp answers (its five members, the size a number, the
// others decimal strings); the failure's reason is in the words of an argument error.
Result<void> check_stamp(const Json& stamp);

}  // namespace tessavin
