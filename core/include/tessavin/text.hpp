#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessavin {

// Whether the bytes are valid UTF-8 (validated at memory speed).
bool is_utf8(std::string_view bytes);

// How many bytes at the start of `bytes` are valid UTF-8: where the first invalid byte is.
std::size_t valid_utf8_prefix(std::string_view bytes);

// The line breaks of a text as the editor splits it: CR LF, CR and LF alike (at memory speed).
// In UTF-16 the same bytes may stand inside other characters: then it is an estimate, on the
// high side.
std::size_t line_breaks(std::string_view bytes);

// Path bytes as UTF-8 text, every invalid sequence replaced by U+FFFD.
std::string lossy_text(std::string_view bytes);

// "fichier ou dossier introuvable — No such file or directory (os error 2)": the French
// sentence for a common error, then the system's message (in the system's language) and the
// code; "Unknown error 99999 (os error 99999)" for an error without a sentence of its own
// (defined by the platform's file layer, file_system_posix.cpp or file_system_windows.cpp).
std::string os_error_text(int error_number);

// The French sentence for a common errno value, or nothing.
std::optional<std::string_view> french_errno_text(int error_number);

// The house text of a failure from its French sentence (if any), the system's text and its code.
std::string house_error_text(std::optional<std::string_view> french, std::string_view system_text,
                             unsigned long code);

// The local path that a file: URL names, or nothing when it names no local file.
std::optional<std::string> file_url_to_path(std::string_view url);

// A path as the own commands hand it to the page: the path itself when it is UTF-8, else a
// file: URL with its bytes percent-escaped (JSON strings carry only Unicode text).
std::string path_for_page(std::string_view path);

// The path a page names, in either form path_for_page gives: a text starting with "file:" is
// such a URL (nothing when it names no local file), any other text is the path itself.
std::optional<std::string> path_from_page(std::string_view text);

}  // namespace tessavin
