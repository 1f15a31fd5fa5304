#pragma once

#include <string>
#include <string_view>

namespace tessavin {

// The charset that uchardet guesses for a sample of text, by its iconv-style name
// ("WINDOWS-1252", "IBM852", ...); empty when it has no guess.
std::string guessed_charset(std::string_view sample);

// The MIME type that libmagic reads from the start of a file's bytes ("image/png");
// "application/octet-stream" when it cannot tell.
std::string guessed_mime_type(std::string_view bytes);

}  // namespace tessavin
