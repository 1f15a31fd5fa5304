// A file's bytes read as text and written back: whatever the bytes, the encoding detected
// either refuses them or reads them whole, the parts of a stream make up that same text
// however they fall, and saving the text in that encoding gives back the very bytes.
//
// An input is one byte choosing the encoding (0: found from the bytes, else the n-th
// supported one, forced), two bytes for the part size limit (from 4), then the file's bytes.
// Run it with `build/fuzz/text_encoding_fuzzer CORPUS_FOLDER` (fuzz preset).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "tessavin/encodings.hpp"
#include "tessavin/text.hpp"
#include "tessavin/text_encoding.hpp"
#include "tessavin/text_streams.hpp"

namespace {

using tessavin::Encoding;

void fail(const char* what) {
    std::fprintf(stderr, "text_encoding_fuzzer: %s\n", what);
    std::abort();
}

// The bytes in parts of at most `limit`, each cut where the streams cut them.
std::string read_in_parts(std::string_view bytes, Encoding encoding, std::size_t limit) {
    tessavin::StreamDecoder decoder(encoding);
    std::string text;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const std::size_t end = tessavin::part_end(bytes, offset, limit, encoding);
        if (end <= offset || end > bytes.size()) fail("a part that goes nowhere");
        std::string part;
        const auto taken = decoder.decode(bytes.substr(offset, end - offset), part);
        if (!taken) fail("a part of checked bytes refused");
        if (!tessavin::is_utf8(part)) fail("a part that is not whole UTF-8");
        if (*taken == 0) fail("a part that takes no byte");
        text += part;
        offset += *taken;
    }
    decoder.finish(text);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const auto encodings = tessavin::supported_encodings();
    std::optional<Encoding> forced;
    if (data[0] != 0) forced = encodings[(data[0] - 1U) % encodings.size()].encoding;
    // Parts hold at least the widest character, as the streams' always do.
    const std::size_t limit = 4 + (data[1] | (std::size_t{data[2]} << 8));
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 3, size - 3);

    const auto detected = tessavin::detect_encoding(bytes, forced);
    if (!detected.ok()) {
        const auto& refused = detected.failure();
        if (refused.reason.empty() || !tessavin::is_utf8(refused.reason)) fail("a bad reason");
        if (refused.offset >= bytes.size()) fail("a refusal beyond the bytes");
        return 0;
    }
    const auto encoding = detected.value().encoding;
    if (forced && encoding != *forced) fail("another encoding than the one asked for");

    std::string whole;
    tessavin::StreamDecoder decoder(encoding);
    const auto taken = decoder.decode(bytes, whole);
    if (!taken || *taken != bytes.size()) fail("checked bytes that do not convert whole");
    decoder.finish(whole);
    if (read_in_parts(bytes, encoding, limit) != whole) fail("parts that differ from the whole");

    if (!tessavin::saves_in(tessavin::info(encoding))) return 0;
    const auto saved = tessavin::encode_text(whole, encoding);
    if (!saved.ok()) fail("read text that cannot be saved back");
    if (saved.value() != bytes) fail("saved back to other bytes");
    return 0;
}
