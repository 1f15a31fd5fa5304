#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tessavin/encodings.hpp"

namespace tessavin {

// Why a file's bytes cannot be given to the page as text, in French.
struct Undecodable {
    std::string reason;
};

// The encoding a file's bytes are read in, their validity checked whole: `forced` when
// given; else the one its byte order mark names; else UTF-8 when they are valid UTF-8; else
// the one uchardet guesses among the supported ones, Windows-1252 for Western text it
// cannot name. Bytes with a NUL that only UTF-16 or UTF-32 would explain are not text.
std::variant<Encoding, Undecodable> settle_encoding(std::string_view bytes,
                                                    std::optional<Encoding> forced = std::nullopt);

// Turns a file's bytes into UTF-8 text part after part, as if whole: a character cut at the
// end of one part is taken up by the next.
class TextDecoder {
  public:
    explicit TextDecoder(Encoding from);
    TextDecoder(TextDecoder&&) noexcept;
    TextDecoder& operator=(TextDecoder&&) noexcept;
    ~TextDecoder();

    // Appends the text of the whole characters at the start of `bytes` to `text` and answers
    // how many bytes they took; nothing when `bytes` hold what is not text in the encoding.
    std::optional<std::size_t> decode(std::string_view bytes, std::string& text);

  private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

// A character that the encoding a text is saved in cannot hold, and where it is in the text
// as the page holds it (a leading U+FEFF left out): line and column from 1, lines ending at
// LF, CR LF or CR, columns counted in UTF-16 units as the page's strings count them.
struct Unencodable {
    std::string character;
    std::uint32_t code_point;
    std::size_t line;
    std::size_t column;
};

// The bytes of `text` (valid UTF-8) saved in `encoding`. A leading U+FEFF asks for the
// encoding's byte order mark, and is dropped for one that has none.
std::variant<std::string, Unencodable> encode_text(std::string_view text, Encoding encoding);

}  // namespace tessavin
