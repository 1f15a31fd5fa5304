#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tessavin {

// A big file reaches the page in parts, so that the page can show its first screen
// while the rest is on its way. The file is read and checked whole when its stream
// opens, so the parts always make up one consistent snapshot of it.
class TextStreams {
  public:
    // The first part is small: it only has to fill the first screen.
    static constexpr std::size_t kFirstPartSize = 256 * 1024;
    static constexpr std::size_t kPartSize = 4 * 1024 * 1024;
    // Streams a page started and then forgot are dropped, oldest first, beyond this many.
    static constexpr std::size_t kMaxOpen = 2;

    struct Part {
        std::string text;
        std::size_t loaded = 0;  // bytes of the file handed out so far, this part included
        std::size_t size = 0;    // bytes of the whole file
        bool done = false;       // the last part: the stream is closed
    };

    // Keeps `content` and hands out its first part. A content that fits in it is not kept.
    std::pair<std::uint64_t, Part> open(std::string content);

    // The next part of an open stream; nothing for a stream that is unknown or closed.
    std::optional<Part> next(std::uint64_t id);

  private:
    struct Stream {
        std::uint64_t id;
        std::string content;
        std::size_t offset;
    };

    static Part take_part(Stream& stream, std::size_t size_limit);

    std::mutex mutex_;
    std::deque<Stream> open_;
    std::uint64_t last_id_ = 0;
};

// Where a part of `text` starting at `start` should end to be at most `limit` bytes:
// after a line break when one is in the second half of the window, otherwise at a
// character boundary that does not separate a CR from its LF.
std::size_t part_end(std::string_view text, std::size_t start, std::size_t limit);

}  // namespace tessavin
