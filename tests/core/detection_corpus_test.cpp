// The detection measured on uchardet's own test corpus (the test/ folder of its Debian source
// package, unpacked by the build): each file is named after the encoding it is in, and must
// read as the same text in the encoding found, and be saved back to the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>

#include "tessavin/encodings.hpp"
#include "tessavin/text_encoding.hpp"
#include "test_support.hpp"

namespace tessavin {
namespace {

namespace fs = std::filesystem;

// The files that do not read as their own text, and why: each one is checked to miss, so
// that one read right after a change is taken off this list.
const std::map<std::string, std::string> kMisses = {
    {"ja/utf-16be.txt",
     "UTF-16 without a byte order mark: uchardet names nothing for it, so its NUL bytes make it "
     "binary data"},
    {"ja/utf-16le.txt", "the same, little endian"},
    {"lt/iso-8859-13.txt",
     "two bytes beyond ASCII (ū, ų), which Windows-1252 reads as Western letters (û, è): so "
     "little is read as Western text, whatever uchardet guesses"},
    {"pl/iso-8859-13.txt",
     "ten bytes beyond ASCII, all Western letters in Windows-1252 (ł as ù, ż as ý): the same"},
};

// The encoding a corpus file is named after: "ru/koi8-r.txt", "fr/utf-16.be", "ko/uhc.smi".
std::optional<Encoding> named_encoding(const fs::path& file) {
    std::string name = file.stem().string();
    std::ranges::transform(name, name.begin(), [](unsigned char letter) {
        return static_cast<char>(std::toupper(letter));
    });
    const std::string extension = file.extension().string();
    if (name == "UTF-16" || name == "UTF-32") name += extension == ".be" ? "BE" : "LE";
    if (name == "ASCII") name = "UTF-8";
    if (name == "UHC") name = "CP949";
    return encoding_named(name);
}

// The text of `bytes` in `encoding` as the conversion reads it, without the core's checks.
std::optional<std::string> plain_text(std::string_view bytes, Encoding encoding) {
    StreamDecoder decoder(encoding);
    std::string text;
    const auto taken = decoder.decode(bytes, text);
    if (!taken || *taken != bytes.size()) return std::nullopt;
    decoder.finish(text);
    return text;
}

// Why a file does not read as its own text; empty when it does.
std::string miss_of(const fs::path& file) {
    const auto named = named_encoding(file);
    if (!named) return "named after an encoding that is not supported";
    const std::string bytes = testing::read_bytes(file.string());
    const auto own_text = plain_text(bytes, *named);
    if (!own_text) return "not text in the encoding it is named after";
    const auto detected = detect_encoding(bytes);
    if (!detected.ok()) return "refused: " + detected.failure().reason;
    const Encoding found = detected.value().encoding;
    const std::string found_name(info(found).name);
    const auto read = plain_text(bytes, found);
    if (!read) return "not converted whole in " + found_name;
    const std::string& text = *read;
    if (text != *own_text) return "read as " + found_name + ", another text";
    if (!saves_in(info(found))) return {};
    const auto saved = encode_text(text, found);
    if (!saved.ok() || saved.value() != bytes) return "saved in " + found_name + " as other bytes";
    return {};
}

TEST(DetectionCorpus, ReadsNearlyEveryFileAsItsOwnTextAndSavesItBack) {
#ifdef _WIN32
    GTEST_SKIP() << "the corpus is a folder of the build machine";
#endif
    const fs::path corpus = TESSAVIN_UCHARDET_CORPUS;
    ASSERT_TRUE(fs::is_directory(corpus))
        << corpus << " is missing: scripts/windows-sources.sh unpacks it";
    std::size_t files = 0;
    std::map<std::string, std::string> misses;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        const auto& path = entry.path();
        // Language folders hold the files; the folder's own CMake list and C test are not text.
        if (!entry.is_regular_file() || path.parent_path() == corpus) continue;
        const std::string name = path.lexically_relative(corpus).generic_string();
        ++files;
        if (auto why = miss_of(path); !why.empty()) misses.emplace(name, std::move(why));
    }
    ASSERT_GE(files, 100U) << "the corpus holds 121 files";
    for (const auto& [name, why] : misses) {
        EXPECT_TRUE(kMisses.contains(name)) << name << ": " << why;
    }
    for (const auto& [name, why] : kMisses) {
        EXPECT_TRUE(misses.contains(name)) << name << " now reads as its own text: off the list";
    }
    EXPECT_GE(20 * (files - misses.size()), 19 * files)
        << files - misses.size() << " of " << files << " files read as their own text";
}

}  // namespace
}  // namespace tessavin
