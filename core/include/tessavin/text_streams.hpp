#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessavin/encodings.hpp"
#include "tessavin/result.hpp"
#include "tessavin/text_encoding.hpp"

namespace tessavin {

// A big file reaches the page in parts, so that the page can show its first screen
// while the rest is on its way. The file is read and checked whole when its stream
// opens, so the parts always make up one consistent snapshot of it. A file in another
// encoding than UTF-8 is kept as it is on disk and converted one part at a time, so that
// its first part comes as soon as a UTF-8 file's.
//
// A stream belongs to the document that opened it: its id is a random token, and only that
// document can read or close it. The streams of a document that is gone are dropped.
class TextStreams {
  public:
    // Part sizes count the file's bytes. The first part is small: it only has to fill the
    // first screen.
    static constexpr std::size_t kFirstPartSize = 256 * 1024;
    static constexpr std::size_t kPartSize = 4 * 1024 * 1024;
    // Each holds a whole file: a document opening more than this many at once is refused.
    static constexpr std::size_t kMaxOpenPerDocument = 8;
    // The biggest file the editor opens, refused before it is read: its worst case fills the
    // page's budget below, half the engine's memory limit (derived in bench/README.md).
    static constexpr std::size_t kMaxFileSize = std::size_t{560} * 1000 * 1000;
    // A file costs the page up to 2 bytes a byte of text and this much a line, so a file of
    // short lines fills the budget long before its size says so.
    static constexpr std::size_t kPageBytesPerLine = 55;
    static constexpr std::size_t kPageMemoryBudget = std::size_t{1500} * 1000 * 1000;

    // The most lines a file of `size` bytes may have for the editor to open it: counted once
    // it is read, before any part goes out.
    static constexpr std::size_t most_lines(std::size_t size) {
        const std::size_t text = 2 * size;
        return text >= kPageMemoryBudget ? 0 : (kPageMemoryBudget - text) / kPageBytesPerLine;
    }

    struct Part {
        std::string text;
        std::size_t loaded = 0;  // bytes of the file handed out so far, this part included
        std::size_t size = 0;    // bytes of the whole file
        bool done = false;       // the last part: the stream is closed
        // The bytes from `loaded` on could not be converted (the stream is closed): never
        // once they were checked whole, but no garbled text may reach the page.
        bool undecodable = false;
    };

    // What all the streams of the window may hold at once, whatever the documents: each
    // document's own limit alone would let many documents (frames) hold gigabytes.
    static constexpr std::size_t kMaxHeldBytes = 2 * kMaxFileSize;

    explicit TextStreams(std::size_t max_held_bytes = kMaxHeldBytes)
        : max_held_bytes_(max_held_bytes) {}

    enum class Refusal {
        TooManyStreams,  // the document already holds kMaxOpenPerDocument streams
        TooManyBytes,    // the window's streams would hold more than their limit
        DocumentGone,    // the document went while its file was being read
    };
    using Opened = Result<std::pair<std::string, Part>, Refusal>;

    // Keeps `content`, the bytes of a file in `encoding` checked whole, for `document` and
    // hands out the stream's id with its first part (a content that fits in it is not
    // kept, nor counted).
    Opened open(std::string_view document, std::string content, Encoding encoding = Encoding::Utf8);

    // The same in two steps, for a file read off the main thread: a place taken when the
    // call comes (nothing when the document already has kMaxOpenPerDocument files being
    // read), then filled once the file is read. A document that goes meanwhile takes its
    // places with it, and the file read for it is dropped.
    std::optional<std::string> reserve(std::string_view document);
    Opened fill(std::string_view document, std::string_view id, std::string content,
                Encoding encoding = Encoding::Utf8);

    // The next part of a stream `document` opened; nothing for a stream that is unknown,
    // closed or another document's.
    std::optional<Part> next(std::string_view document, std::string_view id);

    // Closes a stream of `document` before its end; unknown ids are ignored.
    void close(std::string_view document, std::string_view id);

    // Drops every stream of a document that is gone.
    void forget(std::string_view document);

    // Drops every stream: the documents that opened them are all gone.
    void forget_all();

  private:
    struct Stream {
        std::string document;
        std::string id;
        std::string content;
        std::size_t offset;
        Encoding encoding;
        std::optional<StreamDecoder> decoder;  // for every encoding but UTF-8
        bool reserved = false;                 // its file is still being read
    };

    std::size_t count_of(std::string_view document, bool reserved) const;

    static Part take_part(Stream& stream, std::size_t size_limit);
    std::vector<Stream>::iterator find(std::string_view document, std::string_view id);

    const std::size_t max_held_bytes_;
    std::mutex mutex_;  // the I/O threads fill and close places once their file is read
    std::vector<Stream> open_;
};

// Where a part of `text` starting at `start` should end to be at most `limit` bytes:
// after a line break when one is in the second half of the window, otherwise at a
// character boundary that does not separate a CR from its LF.
std::size_t part_end(std::string_view text, std::size_t start, std::size_t limit);

// The same for the bytes of a file in `encoding`: never inside a code unit, a UTF-16
// surrogate pair or a CR LF pair.
std::size_t part_end(std::string_view bytes, std::size_t start, std::size_t limit,
                     Encoding encoding);

}  // namespace tessavin
