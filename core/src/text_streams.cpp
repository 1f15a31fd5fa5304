/*
 * Hands out text held in memory one part at a time, converted to UTF-8 on the way. A caller
 * reserves a place under a random id, then fills it with content and gets the first part back at
 * once; the stream is kept only when more remains, for later calls of next. Cuts fall after a line
 * feed where one is near enough, and the stream's offset records how far the content has been
 * taken. Streams and reserved places share one list, open_, guarded by mutex_.
 */
#include "tessavin/text_streams.hpp"

#include <algorithm>
#include <cstdio>
#include <random>

#include "random_id.hpp"

namespace tessavin {

// Each of the four 32-bit words is zero-padded to eight hex digits, so an id always has 32
// characters: a word of 0x1a2b gives 00001a2b.
std::string random_id() {
    std::random_device source;
    std::string id;
    for (int word = 0; word < 4; ++word) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(source()));
        id += hex;
    }
    return id;
}

namespace {

bool is_continuation_byte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

}  // namespace

// Needs start within the text, or the subtraction wraps. A line feed counts only in the window's
// second half, so that parts stay large: with limit 10, one at index 5 from start ends the part
// after 6 bytes, while one at index 4 is passed over.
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
    // The CR moves to the next part to stay with its LF. text[end] exists because more than limit
    // bytes remain from start.
    if (end > start + 1 && text[end - 1] == '\r' && text[end] == '\n') --end;
    return end;
}

std::size_t part_end(std::string_view bytes, std::size_t start, std::size_t limit,
                     Encoding encoding) {
    if (encoding == Encoding::Utf8) return part_end(bytes, start, limit);
    if (bytes.size() - start <= limit) return bytes.size();
    const auto& row = info(encoding);
    const std::size_t unit = row.unit;
    // Whole units only, but at least one, so that the cut always moves forward: limit 10 gives 8
    // with units of 4 bytes.
    const std::size_t window = std::max(limit - limit % unit, unit);
    const auto value = [&](std::size_t at) { return code_unit_at(bytes, at, row); };
    if (unit == 1) {
        const std::size_t last_break = bytes.substr(start, window).rfind('\n');
        if (last_break != std::string_view::npos && last_break >= window / 2) {
            return start + last_break + 1;
        }
    } else {
        // Compared by unit, since a 0x0A byte may be half of another character: U+010A is 0A 01 in
        // UTF-16 LE.
        for (std::size_t at = start + window; at > start + window / 2;) {
            at -= unit;
            if (value(at) == '\n') return at + unit;
        }
    }
    // One long line: cut inside it, but never inside a surrogate pair or a CR LF pair.
    std::size_t end = start + window;
    // Fewer bytes than a unit may follow the cut, and then value(end) must not be read.
    const bool whole_unit_follows = end + unit <= bytes.size();
    if (unit == 2 && end > start + unit && value(end - unit) >= 0xD800 &&
        value(end - unit) <= 0xDBFF) {
        end -= unit;
    }
    if (whole_unit_follows && end > start + unit && value(end - unit) == '\r' &&
        value(end) == '\n') {
        end -= unit;
    }
    return end;
}

// Both loaded and size count bytes of the content, not of the converted text.
TextStreams::Part TextStreams::take_part(Stream& stream, std::size_t size_limit) {
    const std::size_t end = part_end(stream.content, stream.offset, size_limit, stream.encoding);
    Part part;
    part.size = stream.content.size();
    if (!stream.decoder) {
        part.text.assign(stream.content, stream.offset, end - stream.offset);
        stream.offset = end;
    } else {
        const std::string_view bytes =
            std::string_view(stream.content).substr(stream.offset, end - stream.offset);
        const auto taken = stream.decoder->decode(bytes, part.text);
        // A character cut at the part's end waits for the next part; none at the file's end.
        if (!taken || (*taken == 0 && !bytes.empty()) ||
            (end == stream.content.size() && *taken != bytes.size())) {
            part.text.clear();
            part.loaded = stream.offset;
            part.done = true;
            part.undecodable = true;
            stream.offset = stream.content.size();
            return part;
        }
        // Only the bytes decoded are passed: if 4 of 5 are taken, the fifth starts the next part.
        stream.offset += *taken;
        if (stream.offset == stream.content.size()) stream.decoder->finish(part.text);
    }
    part.loaded = stream.offset;
    part.done = stream.offset == stream.content.size();
    return part;
}

std::size_t TextStreams::count_of(std::string_view document, bool reserved) const {
    return static_cast<std::size_t>(
        std::count_if(open_.begin(), open_.end(), [document, reserved](const Stream& kept) {
            return kept.document == document && kept.reserved == reserved;
        }));
}

// Takes no lock itself, as reserve and fill each do: a forget between the two makes fill return
// DocumentGone.
TextStreams::Opened TextStreams::open(std::string_view document, std::string content,
                                      Encoding encoding) {
    const auto id = reserve(document);
    if (!id) return Refusal::TooManyStreams;
    return fill(document, *id, std::move(content), encoding);
}

// The cap here counts reserved places alone; fill applies it separately to open streams.
std::optional<std::string> TextStreams::reserve(std::string_view document) {
    std::lock_guard lock(mutex_);
    if (count_of(document, true) >= kMaxOpenPerDocument) return std::nullopt;
    Stream place{std::string(document), random_id(), {}, 0, Encoding::Utf8, std::nullopt, true};
    std::string id = place.id;
    open_.push_back(std::move(place));
    return id;
}

TextStreams::Opened TextStreams::fill(std::string_view document, std::string_view id,
                                      std::string content, Encoding encoding) {
    std::lock_guard lock(mutex_);
    const auto place = find(document, id);
    if (place == open_.end() || !place->reserved) return Refusal::DocumentGone;
    Stream stream{std::string(document), std::string(id), std::move(content), 0, encoding,
                  std::nullopt};
    // Erased before the later refusals, so a place can be filled only once, whatever the outcome.
    open_.erase(place);
    if (encoding != Encoding::Utf8) stream.decoder.emplace(encoding);
    Part first = take_part(stream, kFirstPartSize);
    // Content finished by its first part is never stored, so neither limit applies to it.
    if (!first.done) {
        if (count_of(document, false) >= kMaxOpenPerDocument) return Refusal::TooManyStreams;
        std::size_t held = 0;
        for (const auto& kept : open_) held += kept.content.size();
        if (held + stream.content.size() > max_held_bytes_) return Refusal::TooManyBytes;
        open_.push_back(std::move(stream));
    }
    return std::pair{std::string(id), std::move(first)};
}

// The caller must hold mutex_, and the iterator lasts only until open_ changes.
std::vector<TextStreams::Stream>::iterator TextStreams::find(std::string_view document,
                                                             std::string_view id) {
    return std::find_if(open_.begin(), open_.end(), [document, id](const Stream& stream) {
        return stream.id == id && stream.document == document;
    });
}

std::optional<TextStreams::Part> TextStreams::next(std::string_view document, std::string_view id) {
    std::lock_guard lock(mutex_);
    const auto found = find(document, id);
    if (found == open_.end() || found->reserved) return std::nullopt;
    Part part = take_part(*found, kPartSize);
    // A failed decode sets done too, so the stream is dropped and a later call gets nothing.
    if (part.done) open_.erase(found);
    return part;
}

// An unknown id is ignored; a place still reserved is removed as well.
void TextStreams::close(std::string_view document, std::string_view id) {
    std::lock_guard lock(mutex_);
    if (const auto found = find(document, id); found != open_.end()) open_.erase(found);
}

void TextStreams::forget_all() {
    std::lock_guard lock(mutex_);
    open_.clear();
}

void TextStreams::forget(std::string_view document) {
    std::lock_guard lock(mutex_);
    std::erase_if(open_, [document](const Stream& stream) { return stream.document == document; });
}

}  // namespace tessavin
