// What a file's bytes seem to be: uchardet's guess of the charset of text, from a sample. The
// type of a file that is not text is the platform's (platform_posix.cpp: libmagic).
#include "file_guess.hpp"

#include <uchardet.h>

#include <algorithm>
#include <memory>

namespace tessavin {
namespace {

// The detector's cost grows with its input and its guess does not get better past a few
// pages of text (tens of milliseconds for 64 KiB).
constexpr std::size_t kCharsetSample = 32 * 1024;

struct UchardetDelete {
    void operator()(uchardet* detector) const { uchardet_delete(detector); }
};

}  // namespace

std::string guessed_charset(std::string_view sample) {
    const std::unique_ptr<uchardet, UchardetDelete> detector(uchardet_new());
    if (!detector) return {};
    sample = sample.substr(0, std::min(sample.size(), kCharsetSample));
    if (uchardet_handle_data(detector.get(), sample.data(), sample.size()) != 0) return {};
    uchardet_data_end(detector.get());
    return uchardet_get_charset(detector.get());
}

}  // namespace tessavin
