/*
 * Unpacks the embedded start page from its Brotli form on each request for "/index.html"; other
 * paths give nothing.
 */
#include "tessavin/start_page.hpp"

#include <brotli/decode.h>

#include <cstdint>
#include <memory>

namespace tessavin::embedded {
std::string_view start_page_br();
}

namespace tessavin {
namespace {

std::optional<std::string> brotli_decoded(std::string_view packed) {
    struct DecoderDeleter {
        void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
    };
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) {
        return std::nullopt;
    }
    std::string decoded;
    auto available_in = packed.size();
    auto next_in = reinterpret_cast<const std::uint8_t*>(packed.data());
    while (true) {
        std::uint8_t chunk[4096];
        std::size_t available_out = sizeof chunk;
        std::uint8_t* next_out = chunk;
        // The decoder advances `next_in` and `available_in` itself, so each round resumes where
        // the last one stopped.
        const auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                          &available_out, &next_out, nullptr);
        // Appended before the result is looked at, since the final round can bring bytes along
        // with success. A full chunk adds 4096 bytes, one with 96 unused adds 4000.
        decoded.append(reinterpret_cast<const char*>(chunk), sizeof chunk - available_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            return decoded;
        }
        // All input was handed over at the start, so a wish for more means the data is cut short,
        // and it fails like a decoding error.
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
            return std::nullopt;
        }
    }
}

}  // namespace

std::optional<std::string> packed_file(std::string_view path) {
    if (path != "/index.html") {
        return std::nullopt;
    }
    return brotli_decoded(embedded::start_page_br());
}

}  // namespace tessavin
