// pack_start_page TEMPLATE EDITOR_URL OUTPUT
//
// Fills the editor address into the start page template as a script string
// literal and writes the page Brotli-compressed (quality 11).
#include <brotli/encode.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kPlaceholder = "@EDITOR_URL_LITERAL@";

// A JSON string is a valid script string; "<" is escaped too so that the
// address can never close the script element or open a comment.
std::string script_string_literal(const std::string& text) {
    const std::string json = nlohmann::json(text).dump();
    std::string literal;
    literal.reserve(json.size());
    for (char c : json) {
        if (c == '<') {
            literal += "\\u003c";
        } else {
            literal += c;
        }
    }
    return literal;
}

bool read_file(const char* path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad() && in.is_open();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: pack_start_page TEMPLATE EDITOR_URL OUTPUT\n";
        return 2;
    }
    std::string page;
    if (!read_file(argv[1], page)) {
        std::cerr << "pack_start_page: cannot read " << argv[1] << "\n";
        return 1;
    }
    const auto at = page.find(kPlaceholder);
    if (at == std::string::npos || page.find(kPlaceholder, at + 1) != std::string::npos) {
        std::cerr << "pack_start_page: " << argv[1] << " must hold " << kPlaceholder << " once\n";
        return 1;
    }
    page.replace(at, kPlaceholder.size(), script_string_literal(argv[2]));

    std::vector<std::uint8_t> packed(BrotliEncoderMaxCompressedSize(page.size()));
    std::size_t packed_size = packed.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                               page.size(), reinterpret_cast<const std::uint8_t*>(page.data()),
                               &packed_size, packed.data())) {
        std::cerr << "pack_start_page: Brotli compression failed\n";
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.data()),
              static_cast<std::streamsize>(packed_size));
    out.close();
    if (!out) {
        std::cerr << "pack_start_page: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
