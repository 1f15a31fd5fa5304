#pragma once
// The sample text and file that the core benchmarks read and write.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <variant>

#include "tessavin/text_encoding.hpp"

namespace tessavin::bench {

// Mostly ASCII prose with some accents, quotes and line breaks, always the same.
inline std::string realistic_text(std::size_t size) {
    constexpr std::array<std::string_view, 16> words = {"the",
                                                        "notepad",
                                                        "saves",
                                                        "\"quoted\"",
                                                        "caf\xC3\xA9",
                                                        "l'\xC3\xA9t\xC3\xA9",
                                                        "window",
                                                        "text",
                                                        "file",
                                                        "and",
                                                        "na\xC3\xAFve",
                                                        "\xC2\xAB"
                                                        "bonjour\xC2\xBB",
                                                        "editing",
                                                        "a",
                                                        "line",
                                                        "of"};
    std::string text;
    text.reserve(size + 64);
    std::uint32_t state = 12345;
    std::size_t line_length = 0;
    while (text.size() < size) {
        state = state * 1664525u + 1013904223u;
        text += words[(state >> 16) % words.size()];
        line_length += 8;
        if (line_length > 60 + (state >> 28) * 4) {
            text += '\n';
            line_length = 0;
        } else {
            text += ' ';
        }
    }
    text.resize(size);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
        text.back() = ' ';  // never end inside a multi-byte character
    }
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) {
        text.back() = '\n';
    }
    return text;
}

class SampleFile {
  public:
    // The realistic text of `size` UTF-8 bytes, saved in `encoding` (with its byte order mark
    // for UTF-16 and UTF-32).
    SampleFile(std::size_t size, std::string_view bench, Encoding encoding = Encoding::Utf8) {
        path_ = std::filesystem::temp_directory_path() /
                ("tessavin-" + std::string(bench) + "-bench-" + std::to_string(::getpid()) + "-" +
                 std::to_string(size) + "-" + std::string(info(encoding).name));
        // Wider encodings are only recognised by their byte order mark.
        const std::string mark = info(encoding).unit > 1 ? "\xEF\xBB\xBF" : "";
        auto encoded = encode_text(mark + realistic_text(size), encoding);
        const auto& text = encoded.value();
        std::ofstream(path_, std::ios::binary).write(text.data(), static_cast<long>(text.size()));
    }
    SampleFile(const SampleFile&) = delete;
    SampleFile& operator=(const SampleFile&) = delete;
    ~SampleFile() { std::filesystem::remove(path_); }
    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace tessavin::bench
