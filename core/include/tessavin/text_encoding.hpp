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

// The encoding a file's bytes are read in, and whether it is a guess the user should be told
// of: uchardet had no answer that reads the file, the file holds too few bytes beyond ASCII
// for its answer to weigh much, or two encodings read the bytes into different texts.
struct DetectedEncoding {
    Encoding encoding;
    bool unsure = false;
};

// The encoding a file's bytes are read in, their validity checked whole: `forced` when
// given; else the one its byte order mark names; else UTF-8 when they are valid UTF-8; else
// the one uchardet names when it reads the whole file (Western text that it cannot name, or
// names among look-alikes on little evidence, in Windows-1252; ISO-8859-15 where a 0xA4
// stands by a number, as the euro sign). Bytes with a NUL are not text, but for UTF-16 or
// UTF-32 that a mark or uchardet names.
Result<DetectedEncoding, Undecodable> detect_encoding(
    std::string_view bytes, std::optional<Encoding> forced = std::nullopt);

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

    // Appends what the conversion still holds once the last bytes are in (Windows-1258 keeps
    // a letter back until it knows whether an accent follows).
    void finish(std::string& text);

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
