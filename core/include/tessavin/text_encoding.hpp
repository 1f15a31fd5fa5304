#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tessavin/encodings.hpp"
#include "tessavin/result.hpp"

namespace tessavin {

// Why a file's bytes cannot be given to the page as text, in French, and where in them the
// trouble starts (the NUL byte, or the first byte that is not a whole valid character).
struct Undecodable : Failure {
    std::size_t offset = 0;
};

// The encoding a file's bytes are read in, their validity checked whole: `forced` when
// given; else the one its byte order mark names; else UTF-8 when they are valid UTF-8; else
// the one uchardet guesses among the supported ones, Windows-1252 for Western text it
// cannot name. Bytes with a NUL that only UTF-16 or UTF-32 would explain are not text.
Result<Encoding, Undecodable> detect_encoding(std::string_view bytes,
                                              std::optional<Encoding> forced = std::nullopt);

// Turns the bytes of a file read in parts (a stream) into UTF-8 text part after part, as if
// whole: a character cut at the end of one part is taken up by the next.
class StreamDecoder {
  public:
    explicit StreamDecoder(Encoding from);
    StreamDecoder(StreamDecoder&&) noexcept;
    StreamDecoder& operator=(StreamDecoder&&) noexcept;
    ~StreamDecoder();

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
Result<std::string, Unencodable> encode_text(std::string_view text, Encoding encoding);

}  // namespace tessavin
