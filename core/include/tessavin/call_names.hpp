#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How a call's operation name appears in the messages that answer it. Header only: the web
// process extension gives the same refusal text as the shell without linking the core.
namespace tessavin {

// A message names at most this many bytes of an operation name: a page may call with any
// string as the name, and the answer must not echo a huge one back.
inline constexpr std::size_t kShownNameBytes = 64;

// The name itself, or its first kShownNameBytes bytes cut back to a character boundary and
// followed by "…".
inline std::string shown_name(std::string_view name) {
    if (name.size() <= kShownNameBytes) return std::string(name);
    std::size_t cut = kShownNameBytes;
    // UTF-8 continuation bytes are 10xxxxxx: step back to the first byte of a character.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(name.substr(0, cut)) + "…";
}

// "Command {} not allowed by ACL"
inline std::string refusal_message(std::string_view operation) {
    return "Command " + shown_name(operation) + " not allowed by ACL";
}

}  // namespace tessavin
