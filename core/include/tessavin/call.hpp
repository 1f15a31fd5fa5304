#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessavin/outcome.hpp"
#include "tessavin/responder.hpp"

namespace tessavin {

struct ScopeValues;

// Why a path with a NUL character in it is refused, in every command that takes one.
inline constexpr std::string_view kNulInPathMessage =
    "le chemin contient un caractère nul, qu’aucun nom de fichier ne peut contenir";

// Thrown by an argument reader once it has answered the call with the argument error.
struct ArgumentError {};

// One admitted page call, an own command or a service operation, with its argument readers.
// A reader whose member does not fit answers the call with the argument error ("invalid args
// `{key}` for command `{name}`: {why}") and throws ArgumentError, which the call table catches.
struct Call {
    std::string name;
    Json args;  // always a JSON object
    Responder responder;
    std::string document{};              // the token of the document that made the call
    const ScopeValues* scope = nullptr;  // the admitted service scope, if the service has one

    // A required string member, moved out of the arguments; `expected` names it in the error.
    std::string take_string(std::string_view key, std::string_view expected = "a string");
    // A string member that may be absent or null.
    std::optional<std::string> take_optional_string(std::string_view key,
                                                    std::string_view expected = "a string");
    // A path (or address) member taken as the text it is, for the original page commands and
    // addresses: a string as above that is refused whole when it holds a NUL character
    // (kNulInPathMessage), which the system would take for its end.
    std::string take_text_path(std::string_view key, std::string_view expected = "a string");
    std::optional<std::string> take_optional_text_path(std::string_view key,
                                                       std::string_view expected = "a string");
    // A path member of an own command, required or else absent or null, as the system names
    // it: the text itself, or the bytes of a file: URL (path_from_page, text.hpp); a URL that
    // names no local file is refused, a NUL as above.
    std::string take_path(std::string_view key, std::string_view expected = "a string");
    std::optional<std::string> take_optional_path(std::string_view key,
                                                  std::string_view expected = "a string");
    // A required list of strings, moved out of the arguments.
    std::vector<std::string> take_strings(std::string_view key, std::string_view expected);
    // A boolean member that may be absent or null.
    std::optional<bool> optional_bool(std::string_view key);
    // A required whole number from 0 to `most` (a line number, a count).
    std::uint64_t take_count(std::string_view key, std::uint64_t most);

    void respond(Outcome outcome) { responder.respond(std::move(outcome)); }

    // Answers with the argument error for `key` and throws ArgumentError.
    [[noreturn]] void reject_argument(std::string_view key, std::string_view description);
    // "invalid type: {what the member is}, expected {expected}", then as reject_argument.
    [[noreturn]] void reject_type(std::string_view key, const Json& member,
                                  std::string_view expected);

  private:
    std::string system_path(std::string_view key, const std::string& text);
};

}  // namespace tessavin
