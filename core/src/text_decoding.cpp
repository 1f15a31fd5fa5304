// Which encoding a file is read in, the check of its bytes in that encoding, and their
// conversion to the page's UTF-8 (conversion.hpp).
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "conversion.hpp"
#include "file_guess.hpp"
#include "tessavin/text.hpp"
#include "tessavin/text_encoding.hpp"

namespace tessavin {
namespace {

// Where a file's bytes stop being text in an encoding.
struct BadSpot {
    std::size_t offset;
    std::size_t length;
    bool cut;              // the file ends inside a character
    bool changed = false;  // text, but a save would not give these bytes back
};

using ByteTable = std::array<bool, 256>;

// The bytes that an encoding of one byte per character decodes, as glibc's iconv says:
// asked once per byte, so that the whole-file check and the conversion never disagree.
ByteTable decodable_bytes_of(Encoding encoding) {
    ByteTable table{};
    const Conversion conversion(Encoding::Utf8, encoding);
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        const char one = static_cast<char>(byte);
        std::string text;
        const auto stop = convert_appending(conversion, std::string_view(&one, 1), text, 8);
        // A byte that decodes to nothing would be dropped: not text either.
        table[byte] = stop.error == 0 && !text.empty();
    }
    return table;
}

const ByteTable& decodable_bytes(Encoding encoding) {
    static const auto tables = [] {
        std::vector<std::pair<Encoding, ByteTable>> built;
        for (const auto& row : supported_encodings()) {
            if (row.form == EncodingForm::SingleByte) {
                built.emplace_back(row.encoding, decodable_bytes_of(row.encoding));
            }
        }
        return built;
    }();
    return std::ranges::find(tables, encoding, &std::pair<Encoding, ByteTable>::first)->second;
}

// Where the bytes written back from the text read would first differ from `bytes`, given
// the bytes written so far (`written` of them already compared); nothing while they agree.
std::optional<std::size_t> first_change(std::string_view bytes, std::size_t& compared,
                                        std::string_view written) {
    const std::string_view expected = bytes.substr(compared, written.size());
    const auto differ = std::ranges::mismatch(expected, written);
    if (differ.in1 != expected.end() || expected.size() != written.size()) {
        return compared + static_cast<std::size_t>(differ.in1 - expected.begin());
    }
    compared += written.size();
    return std::nullopt;
}

// Characters of several bytes, or a state between them: iconv itself reads the whole file
// (a block at a time, into a scratch buffer), so that the check is the conversion. The text
// read is also written back, so that only a file that a save gives back byte for byte is
// read in the encoding (Windows-1258 composes a letter and its accent into one character,
// which it writes back as one byte when it has one; Microsoft's Shift_JIS has signs twice).
// A stateful encoding is only read: its escape sequences are not written back.
std::optional<BadSpot> converted_bad_spot(std::string_view bytes, Encoding encoding) {
    const Conversion reading(Encoding::Utf8, encoding);
    const Conversion writing(encoding, Encoding::Utf8);
    constexpr std::size_t kBlock = 1 << 20;
    std::string text;
    std::string written;
    std::size_t compared = 0;
    const bool saved = saves_in(info(encoding));
    const auto changed_at = [&](std::size_t offset) {
        return BadSpot{std::min(offset, bytes.size() - 1), 1, false, true};
    };
    const auto write_back = [&]() -> std::optional<BadSpot> {
        if (!saved) return std::nullopt;
        written.clear();
        const auto stop = convert_appending(writing, text, written, text.size());
        if (stop.error != 0) return changed_at(compared);
        if (const auto changed = first_change(bytes, compared, written)) {
            return changed_at(*changed);
        }
        return std::nullopt;
    };
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t size = std::min(kBlock, bytes.size() - at);
        const bool last = at + size == bytes.size();
        text.clear();
        const auto stop = convert_appending(reading, bytes.substr(at, size), text, 4 * size);
        at += stop.consumed;
        if (stop.error == EILSEQ) return BadSpot{at, 1, false};
        // A character cut by a block's end is read again with the next block.
        if (stop.error == EINVAL && last) return BadSpot{at, bytes.size() - at, true};
        if (auto spot = write_back()) return spot;
    }
    text.clear();
    finish_appending(reading, text);
    if (auto spot = write_back()) return spot;
    if (!saved) return std::nullopt;
    written.clear();
    finish_appending(writing, written);
    if (const auto changed = first_change(bytes, compared, written)) return changed_at(*changed);
    if (compared != bytes.size()) return changed_at(compared);
    return std::nullopt;
}

// Whether no byte of a block lies between `lowest` and `highest`. Written so that the
// compiler checks many bytes at once.
bool plain_bytes(const char* data, std::size_t size, unsigned char lowest, unsigned char highest) {
    const auto span = static_cast<unsigned char>(highest - lowest);
    unsigned char suspect = 0;
    for (std::size_t index = 0; index < size; ++index) {
        const auto offset =
            static_cast<unsigned char>(static_cast<unsigned char>(data[index]) - lowest);
        suspect |= static_cast<unsigned char>(offset <= span);
    }
    return suspect == 0;
}

// The bytes an encoding lacks are few and close together (Windows-1252's five lie between
// 0x81 and 0x9D): blocks without any byte in that range are passed over whole.
std::optional<BadSpot> single_byte_bad_spot(std::string_view bytes, Encoding encoding) {
    const auto& decodable = decodable_bytes(encoding);
    const auto first = std::ranges::find(decodable, false);
    if (first == decodable.end()) return std::nullopt;
    const auto lowest = static_cast<unsigned char>(first - decodable.begin());
    const auto highest = static_cast<unsigned char>(
        decodable.rend() - std::ranges::find(decodable.rbegin(), decodable.rend(), false) - 1);
    constexpr std::size_t kBlock = 64;
    for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
        const std::size_t size = std::min(kBlock, bytes.size() - at);
        if (size == kBlock && plain_bytes(bytes.data() + at, kBlock, lowest, highest)) continue;
        for (std::size_t index = at; index < at + size; ++index) {
            if (!decodable[static_cast<unsigned char>(bytes[index])]) {
                return BadSpot{index, 1, false};
            }
        }
    }
    return std::nullopt;
}

bool is_high_surrogate(std::uint32_t value) {
    return value >= 0xD800 && value <= 0xDBFF;
}

bool is_low_surrogate(std::uint32_t value) {
    return value >= 0xDC00 && value <= 0xDFFF;
}

bool is_surrogate(std::uint32_t value) {
    return (value & 0xFFFFF800U) == 0xD800U;
}

// The first spot of a block of UTF-16 or UTF-32 that is not text, if any.
std::optional<BadSpot> wide_block_bad_spot(std::string_view bytes, std::size_t at, std::size_t end,
                                           const EncodingInfo& encoding) {
    const std::size_t unit = encoding.unit;
    const std::size_t whole = bytes.size() - bytes.size() % unit;
    for (; at < end; at += unit) {
        const auto value = code_unit_at(bytes, at, encoding);
        if (unit == 4) {
            if (value > 0x10FFFF || is_surrogate(value)) return BadSpot{at, unit, false};
            continue;
        }
        if (is_low_surrogate(value)) return BadSpot{at, unit, false};
        if (!is_high_surrogate(value)) continue;
        if (at + unit == whole) return BadSpot{at, unit, true};
        if (!is_low_surrogate(code_unit_at(bytes, at + unit, encoding))) {
            return BadSpot{at, unit, false};
        }
        at += unit;  // the pair's second half, which may lie in the next block
    }
    return std::nullopt;
}

std::uint16_t byte_swapped(std::uint16_t value) {
    return __builtin_bswap16(value);
}

std::uint32_t byte_swapped(std::uint32_t value) {
    return __builtin_bswap32(value);
}

// Whether a block of units holds none that needs a closer look: no surrogate, nothing above
// U+10FFFF. Written so that the compiler checks many units at once.
template <std::size_t Unit, bool BigEndian>
bool plain_block(const char* data, std::size_t units) {
    using Value = std::conditional_t<Unit == 2, std::uint16_t, std::uint32_t>;
    Value suspect = 0;
    for (std::size_t index = 0; index < units; ++index) {
        Value value;
        std::memcpy(&value, data + index * Unit, Unit);
        if constexpr (BigEndian != (std::endian::native == std::endian::big)) {
            value = byte_swapped(value);
        }
        if constexpr (Unit == 2) {
            suspect |= static_cast<Value>((value & 0xF800U) == 0xD800U);
        } else {
            suspect |= static_cast<Value>(((value & 0xFFFFF800U) == 0xD800U) | (value > 0x10FFFFU));
        }
    }
    return suspect == 0;
}

// UTF-16 and UTF-32 are checked by hand: the rules are Unicode's own (a surrogate only in a
// high-low pair of UTF-16, nothing above U+10FFFF), and iconv checks a whole file several
// times slower; the conversion of each part still goes through iconv.
std::optional<BadSpot> wide_bad_spot(std::string_view bytes, const EncodingInfo& encoding) {
    const std::size_t unit = encoding.unit;
    const std::size_t whole = bytes.size() - bytes.size() % unit;
    constexpr std::size_t kBlockUnits = 64;
    const std::size_t block = kBlockUnits * unit;
    const auto plain = [&](std::size_t at) {
        const char* data = bytes.data() + at;
        if (unit == 2) {
            return encoding.big_endian ? plain_block<2, true>(data, kBlockUnits)
                                       : plain_block<2, false>(data, kBlockUnits);
        }
        return encoding.big_endian ? plain_block<4, true>(data, kBlockUnits)
                                   : plain_block<4, false>(data, kBlockUnits);
    };
    std::size_t at = 0;
    while (at < whole) {
        const std::size_t end = std::min(whole, at + block);
        if (end - at == block && plain(at)) {
            at = end;
            continue;
        }
        if (auto spot = wide_block_bad_spot(bytes, at, end, encoding)) return spot;
        // A pair that ends the block reaches into the next one.
        at = end;
        if (unit == 2 && at < whole && at >= unit &&
            is_high_surrogate(code_unit_at(bytes, at - unit, encoding))) {
            at += unit;
        }
    }
    if (whole != bytes.size()) return BadSpot{whole, bytes.size() - whole, true};
    return std::nullopt;
}

std::optional<BadSpot> first_bad_spot(std::string_view bytes, Encoding encoding) {
    const auto& row = info(encoding);
    if (encoding == Encoding::Utf8) {
        if (is_utf8(bytes)) return std::nullopt;
        return BadSpot{valid_utf8_prefix(bytes), 1, false};
    }
    switch (row.form) {
        case EncodingForm::SingleByte:
            return single_byte_bad_spot(bytes, encoding);
        case EncodingForm::Unicode:
            return wide_bad_spot(bytes, row);
        case EncodingForm::MultiByte:
        case EncodingForm::Stateful:
            break;
    }
    return converted_bad_spot(bytes, encoding);
}

// 1 + the line feeds before `offset`, in the encoding's code units.
std::size_t line_of(std::string_view bytes, std::size_t offset, const EncodingInfo& encoding) {
    if (encoding.unit == 1) {
        return 1 +
               static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
    }
    std::size_t line = 1;
    for (std::size_t at = 0; at + encoding.unit <= offset; at += encoding.unit) {
        line += code_unit_at(bytes, at, encoding) == '\n' ? 1 : 0;
    }
    return line;
}

std::string hex_bytes(std::string_view bytes) {
    std::string text;
    for (const char byte : bytes) {
        char hex[6];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(byte));
        text += (text.empty() ? "" : " ") + std::string(hex);
    }
    return text;
}

std::string where(std::string_view bytes, std::size_t offset, const EncodingInfo& encoding) {
    return "à la position " + std::to_string(offset) + " (ligne " +
           std::to_string(line_of(bytes, offset, encoding)) + ")";
}

std::string bad_spot_reason(std::string_view bytes, const BadSpot& spot, Encoding encoding) {
    const auto& row = info(encoding);
    if (spot.cut) {
        return "le fichier se termine au milieu d’un caractère " + std::string(row.label) + " " +
               where(bytes, spot.offset, row);
    }
    if (spot.changed) {
        return "l’octet " + hex_bytes(bytes.substr(spot.offset, 1)) + " " +
               where(bytes, spot.offset, row) + " ne serait pas réécrit à l’identique en " +
               std::string(row.label);
    }
    const bool one = spot.length == 1;
    return std::string(one ? "octet " : "octets ") +
           hex_bytes(bytes.substr(spot.offset, spot.length)) +
           (one ? " invalide en " : " invalides en ") + std::string(row.label) + " " +
           where(bytes, spot.offset, row);
}

Undecodable not_text(std::string_view bytes, std::size_t nul) {
    return {{"le fichier ne semble pas être du texte (type " + guessed_mime_type(bytes) +
             ") : octet nul à la position " + std::to_string(nul)},
            nul};
}

// Why `bytes` are not text in `encoding`, if they are not: a NUL byte, which only the
// encodings of wider units explain, or the first byte that is not a whole valid character.
Result<void, Undecodable> check_text(std::string_view bytes, Encoding encoding) {
    if (info(encoding).unit == 1) {
        if (const void* nul = std::memchr(bytes.data(), 0, bytes.size())) {
            return not_text(bytes,
                            static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
        }
    }
    if (const auto spot = first_bad_spot(bytes, encoding)) {
        return Undecodable{{bad_spot_reason(bytes, *spot, encoding)}, spot->offset};
    }
    return {};
}

// The encodings a byte order mark may stand for, longest mark first: FF FE 00 00 is also
// UTF-16 LE for a text that starts with U+0000.
std::vector<Encoding> marked_encodings(std::string_view bytes) {
    std::vector<Encoding> marked;
    for (const auto encoding : {Encoding::Utf32Le, Encoding::Utf32Be, Encoding::Utf8,
                                Encoding::Utf16Le, Encoding::Utf16Be}) {
        if (bytes.starts_with(info(encoding).bom)) marked.push_back(encoding);
    }
    return marked;
}

// Where the detector should look: from the line of the first byte beyond ASCII, since
// a long ASCII start tells it nothing.
std::string_view detector_sample(std::string_view bytes) {
    const auto first_high = std::ranges::find_if(
        bytes, [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; });
    auto start = static_cast<std::size_t>(first_high - bytes.begin());
    const std::size_t earliest = start > 1024 ? start - 1024 : 0;
    while (start > earliest && bytes[start - 1] != '\n') --start;
    return bytes.substr(start);
}

// Below this many bytes beyond ASCII, uchardet's statistics weigh little: short Western
// notes are seen as Central European, DOS or Mac text ("naïve" as IBM852).
constexpr std::size_t kFewHighBytes = 16;

std::size_t high_bytes(std::string_view bytes) {
    return static_cast<std::size_t>(std::ranges::count_if(
        bytes, [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }));
}

bool is_ascii_letter(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// Whether Windows-1252 reads `bytes` as Western European text: every byte beyond ASCII one
// of its accented letters or typographic signs, and no word made of such bytes alone (a run
// of them is what Cyrillic or Greek looks like there).
bool reads_as_western(std::string_view bytes) {
    static const ByteTable western = [] {
        ByteTable table{};
        for (const unsigned char byte :
             std::string_view("\x80\x85\x8C\x91\x92\x93\x94\x96\x97\x9C\xA0\xA2\xA3\xA4"
                              "\xA7\xA9\xAB\xAE\xB0\xB2\xB7\xBA\xBB\xDF\xFF")) {
            table[byte] = true;
        }
        for (unsigned byte = 0xC0; byte <= 0xFD; ++byte) table[byte] = true;
        // Icelandic letters and the signs of arithmetic: Cyrillic or Greek seen through it.
        for (const unsigned char byte : std::string_view("\xD0\xD7\xDE\xF0\xF7\xFE")) {
            table[byte] = false;
        }
        return table;
    }();
    std::size_t run = 0;
    bool run_has_ascii = false;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value >= 0x80) {
            if (!western[value]) return false;
            ++run;
        } else if (is_ascii_letter(byte)) {
            run_has_ascii = true;
            ++run;
        } else {
            if (run >= 2 && !run_has_ascii) return false;
            run = 0;
            run_has_ascii = false;
        }
    }
    return run < 2 || run_has_ascii;
}

// Whether Windows-1252 reads letters of French in `bytes` that the Central European and Baltic
// encodings have elsewhere (à è ù ç â ê î ô ë ï œ): uchardet takes longer French text for
// ISO-8859-2 too, where è is č.
bool has_french_letters(std::string_view bytes) {
    return bytes.find_first_of("\xE0\xE8\xF9\xE7\xE2\xEA\xEE\xF4\xEB\xEF\x9C") !=
           std::string_view::npos;
}

// Whether a 0xA4 stands by a number ("12 \xA4", "\xA4 5"): the euro sign of ISO-8859-15,
// where Windows-1252 and ISO-8859-1 have the generic currency sign.
bool has_currency_by_a_number(std::string_view bytes) {
    const auto is_digit = [&](std::size_t at) {
        return at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9';
    };
    const auto is_space = [&](std::size_t at) {
        return at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\xA0');
    };
    for (std::size_t at = bytes.find('\xA4'); at != std::string_view::npos;
         at = bytes.find('\xA4', at + 1)) {
        const std::size_t before = at > 0 && is_space(at - 1) ? at - 1 : at;
        const std::size_t after = is_space(at + 1) ? at + 2 : at + 1;
        if ((before > 0 && is_digit(before - 1)) || is_digit(after)) return true;
    }
    return false;
}

// Whether two single-byte encodings read `bytes` as the same text.
bool read_alike(std::string_view bytes, Encoding one, Encoding other) {
    std::string one_text;
    std::string other_text;
    convert_appending(Conversion(Encoding::Utf8, one), bytes, one_text, 2 * bytes.size());
    convert_appending(Conversion(Encoding::Utf8, other), bytes, other_text, 2 * bytes.size());
    return one_text == other_text;
}

bool is_western(Encoding encoding) {
    return encoding == Encoding::Windows1252 || encoding == Encoding::Iso8859_1 ||
           encoding == Encoding::Iso8859_15;
}

// Text that is neither marked nor UTF-8, and has no NUL byte: in the encoding uchardet
// names when that reads it whole (or in the wider one that it stands for), else Western.
Result<DetectedEncoding, Undecodable> guessed_encoding(std::string_view bytes) {
    const std::string guess = guessed_charset(detector_sample(bytes));
    const auto named = encoding_detected_as(guess);
    const bool few = high_bytes(bytes) < kFewHighBytes;
    std::vector<std::pair<Encoding, bool>> candidates;  // and whether it is a guess in doubt
    if (named && *named != Encoding::Utf8 && info(*named).unit == 1) {
        // Windows-1252 reads every byte that ISO-8859-1 makes a printable character the same,
        // and holds more (œ, €, curly quotes): it is ISO-8859-1 only with a byte it lacks.
        if (*named == Encoding::Iso8859_1) {
            candidates = {{Encoding::Windows1252, false}, {Encoding::Iso8859_1, false}};
        } else if (!is_western(*named) && info(*named).form == EncodingForm::SingleByte &&
                   (few || has_french_letters(bytes)) && reads_as_western(bytes)) {
            candidates = {
                {Encoding::Windows1252, !read_alike(bytes, Encoding::Windows1252, *named)},
                {*named, true}};
        } else {
            candidates = {{*named, few && !is_western(*named)}};
            if (const auto wider = encoding_named(info(*named).wider)) {
                candidates.emplace_back(*wider, few);
            }
        }
    }
    candidates.emplace_back(Encoding::Windows1252, true);
    candidates.emplace_back(Encoding::Iso8859_1, true);
    std::optional<BadSpot> first_spot;
    Encoding first_tried = candidates.front().first;
    for (const auto& [candidate, unsure] : candidates) {
        const auto spot = first_bad_spot(bytes, candidate);
        if (spot) {
            if (!first_spot) first_spot = spot;
            continue;
        }
        if (is_western(candidate) && candidate != Encoding::Iso8859_15 &&
            has_currency_by_a_number(bytes) && std::ranges::none_of(bytes, [](char byte) {
                return static_cast<unsigned char>(byte) >= 0x80 &&
                       static_cast<unsigned char>(byte) <= 0x9F;
            })) {
            return DetectedEncoding{Encoding::Iso8859_15, true};
        }
        return DetectedEncoding{candidate, unsure};
    }
    std::string reason = bad_spot_reason(bytes, *first_spot, first_tried);
    if (!named && !guess.empty() && guess != "ASCII") {
        reason += " ; le texte semble être en " + guess + ", un encodage non pris en charge";
    }
    return Undecodable{{std::move(reason)}, first_spot->offset};
}

// Valid UTF-8: UTF-8, but for ASCII with escape sequences that uchardet takes for a stateful
// encoding (ISO-2022-JP), and that read in it.
DetectedEncoding seven_bit_encoding(std::string_view bytes) {
    if (bytes.find('\x1B') == std::string_view::npos || high_bytes(bytes) != 0) {
        return {Encoding::Utf8};
    }
    const auto named = encoding_detected_as(guessed_charset(bytes));
    if (!named || info(*named).form != EncodingForm::Stateful || first_bad_spot(bytes, *named)) {
        return {Encoding::Utf8};
    }
    return {*named};
}

// Bytes with a NUL and no mark: UTF-16 or UTF-32 when uchardet says so and they read whole
// in the byte order whose zero bytes fall where ASCII puts them, else not text.
Result<DetectedEncoding, Undecodable> unmarked_wide_encoding(std::string_view bytes,
                                                             std::size_t nul) {
    const std::string guess = guessed_charset(bytes);
    const bool utf16 = guess == "UTF-16";
    if (!utf16 && guess != "UTF-32") return not_text(bytes, nul);
    std::size_t zeros_first = 0;  // zero bytes at the start of a unit: big endian
    std::size_t zeros_last = 0;
    const std::size_t unit = utf16 ? 2 : 4;
    for (std::size_t at = 0; at + unit <= bytes.size(); at += unit) {
        zeros_first += bytes[at] == '\0' ? 1 : 0;
        zeros_last += bytes[at + unit - 1] == '\0' ? 1 : 0;
    }
    const bool big = zeros_first > zeros_last;
    const Encoding encoding = utf16 ? (big ? Encoding::Utf16Be : Encoding::Utf16Le)
                                    : (big ? Encoding::Utf32Be : Encoding::Utf32Le);
    if (first_bad_spot(bytes, encoding)) return not_text(bytes, nul);
    return DetectedEncoding{encoding, true};
}

}  // namespace

Result<DetectedEncoding, Undecodable> detect_encoding(std::string_view bytes,
                                                      std::optional<Encoding> forced) {
    if (forced) {
        TRY(check_text(bytes, *forced));
        return DetectedEncoding{*forced};
    }
    const auto marked = marked_encodings(bytes);
    if (!marked.empty()) {
        std::optional<Undecodable> first_problem;
        for (const auto encoding : marked) {
            auto checked = check_text(bytes, encoding);
            if (checked.ok()) return DetectedEncoding{encoding};
            if (!first_problem) first_problem = std::move(checked).failure();
        }
        return *std::move(first_problem);
    }
    const void* nul = std::memchr(bytes.data(), 0, bytes.size());
    if (nul != nullptr) {
        return unmarked_wide_encoding(
            bytes, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()));
    }
    if (is_utf8(bytes)) return seven_bit_encoding(bytes);
    return guessed_encoding(bytes);
}

struct StreamDecoder::Handle {
    Conversion conversion;
};

StreamDecoder::StreamDecoder(Encoding from)
    : handle_(std::make_unique<Handle>(Handle{Conversion(Encoding::Utf8, from)})) {}
StreamDecoder::StreamDecoder(StreamDecoder&&) noexcept = default;
StreamDecoder& StreamDecoder::operator=(StreamDecoder&&) noexcept = default;
StreamDecoder::~StreamDecoder() = default;

std::optional<std::size_t> StreamDecoder::decode(std::string_view bytes, std::string& text) {
    const auto stop = convert_appending(handle_->conversion, bytes, text, bytes.size() + 64);
    if (stop.error != 0 && stop.error != EINVAL) return std::nullopt;
    return stop.consumed;
}

void StreamDecoder::finish(std::string& text) {
    finish_appending(handle_->conversion, text);
}

}  // namespace tessavin
