#include "tessavin/text_streams.hpp"

#include <algorithm>

namespace tessavin {
namespace {

bool is_continuation_byte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

}  // namespace

std::size_t part_end(std::string_view text, std::size_t start, std::size_t limit) {
    if (text.size() - start <= limit) return text.size();
    const std::size_t window_end = start + limit;
    const std::size_t last_break = text.substr(start, limit).rfind('\n');
    if (last_break != std::string_view::npos && last_break >= limit / 2) {
        return start + last_break + 1;
    }
    // One long line: cut inside it, but never inside a character or a CR LF pair.
    std::size_t end = window_end;
    while (end > start + 1 && is_continuation_byte(text[end])) --end;
    if (end > start + 1 && text[end - 1] == '\r' && text[end] == '\n') --end;
    return end;
}

TextStreams::Part TextStreams::take_part(Stream& stream, std::size_t size_limit) {
    const std::size_t end = part_end(stream.content, stream.offset, size_limit);
    Part part;
    part.text.assign(stream.content, stream.offset, end - stream.offset);
    stream.offset = end;
    part.loaded = end;
    part.size = stream.content.size();
    part.done = end == stream.content.size();
    return part;
}

std::pair<std::uint64_t, TextStreams::Part> TextStreams::open(std::string content) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = ++last_id_;
    Stream stream{id, std::move(content), 0};
    Part first = take_part(stream, kFirstPartSize);
    if (!first.done) {
        if (open_.size() == kMaxOpen) open_.pop_front();
        open_.push_back(std::move(stream));
    }
    return {id, std::move(first)};
}

std::optional<TextStreams::Part> TextStreams::next(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(open_.begin(), open_.end(),
                                    [id](const Stream& stream) { return stream.id == id; });
    if (found == open_.end()) return std::nullopt;
    Part part = take_part(*found, kPartSize);
    if (part.done) open_.erase(found);
    return part;
}

}  // namespace tessavin
