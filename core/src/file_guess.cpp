// What a file's bytes seem to be, from two packaged detectors: uchardet for the charset of
// text, libmagic for the type of a file that is not text. Both only look at a sample.
#include "file_guess.hpp"

#ifndef _WIN32
#include <magic.h>
#endif
#include <uchardet.h>

#include <algorithm>
#include <memory>

namespace tessavin {
namespace {

// The detector's cost grows with its input and its guess does not get better past a few
// pages of text (tens of milliseconds for 64 KiB).
constexpr std::size_t kCharsetSample = 32 * 1024;
// libmagic reads this much of a file itself.
constexpr std::size_t kMagicSample = 1024 * 1024;
constexpr std::string_view kUnknownType = "application/octet-stream";

struct UchardetDelete {
    void operator()(uchardet* detector) const { uchardet_delete(detector); }
};

#ifndef _WIN32
struct MagicClose {
    void operator()(magic_set* cookie) const { magic_close(cookie); }
};
#endif

}  // namespace

std::string guessed_charset(std::string_view sample) {
    const std::unique_ptr<uchardet, UchardetDelete> detector(uchardet_new());
    if (!detector) return {};
    sample = sample.substr(0, std::min(sample.size(), kCharsetSample));
    if (uchardet_handle_data(detector.get(), sample.data(), sample.size()) != 0) return {};
    uchardet_data_end(detector.get());
    return uchardet_get_charset(detector.get());
}

#ifdef _WIN32
// Windows has no type database to read (its file types go by name, not content): a file
// that is not text is "binary data" there, without a type.
std::string guessed_mime_type(std::string_view) {
    return std::string(kUnknownType);
}
#else
std::string guessed_mime_type(std::string_view bytes) {
    // A cookie per call: libmagic's are not safe to share between threads.
    const std::unique_ptr<magic_set, MagicClose> cookie(
        magic_open(MAGIC_MIME_TYPE | MAGIC_NO_CHECK_COMPRESS | MAGIC_ERROR));
    if (!cookie || magic_load(cookie.get(), nullptr) != 0) return std::string(kUnknownType);
    bytes = bytes.substr(0, std::min(bytes.size(), kMagicSample));
    const char* type = magic_buffer(cookie.get(), bytes.data(), bytes.size());
    return type != nullptr && *type != '\0' ? std::string(type) : std::string(kUnknownType);
}

#endif

}  // namespace tessavin
