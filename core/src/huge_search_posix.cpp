// Searching a huge file on disk with PCRE2 (its JIT when the machine has it), block after
// block; each block ends after a line break, so a match within a line is never split.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <memory>

#include "huge_file_parts.hpp"
#include "tessavin/huge_files.hpp"
#include "tessavin/text_encoding.hpp"

namespace tessavin {
namespace {

struct CodeFree {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

class Pattern {
  public:
    static Result<Pattern> compile(const HugeQuery& query, Encoding encoding) {
        if (query.text.empty()) return Failure{"rien à chercher"};
        std::string text = query.text;
        // ^ and $ at every line; plain text takes no other option.
        std::uint32_t options = query.regex ? PCRE2_MULTILINE : PCRE2_LITERAL;
        if (!query.match_case) options |= PCRE2_CASELESS;
        if (encoding == Encoding::Utf8) {
            options |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
        } else {
            auto encoded = encode_text(query.text, encoding);
            if (!encoded.ok()) {
                return Failure{"« " + query.text + " » ne s’écrit pas en " +
                               std::string(info(encoding).label)};
            }
            text = std::move(encoded).value();
        }
        int error = 0;
        PCRE2_SIZE error_at = 0;
        std::unique_ptr<pcre2_code, CodeFree> code(
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), options, &error,
                          &error_at, nullptr));
        if (!code) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(error, message, sizeof message);
            return Failure{"expression régulière invalide à la position " +
                           std::to_string(error_at + 1) + " : " +
                           reinterpret_cast<const char*>(message)};
        }
        // Without a JIT (an unusual machine) the interpreter gives the same matches, slower.
        (void)pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
        std::unique_ptr<pcre2_match_data, MatchDataFree> data(
            pcre2_match_data_create_from_pattern(code.get(), nullptr));
        return Pattern(std::move(code), std::move(data));
    }

    // The next non-empty match in `subject` from `from`: its start and end.
    std::optional<std::pair<std::size_t, std::size_t>> next(std::string_view subject,
                                                            std::size_t from) {
        while (from <= subject.size()) {
            const int found = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()),
                                          subject.size(), from, 0, data_.get(), nullptr);
            if (found < 0) return std::nullopt;
            const PCRE2_SIZE* spans = pcre2_get_ovector_pointer(data_.get());
            if (spans[1] > spans[0]) return std::pair{spans[0], spans[1]};
            from = spans[0] + 1;  // an empty match shows nothing: the search goes on past it
        }
        return std::nullopt;
    }

  private:
    Pattern(std::unique_ptr<pcre2_code, CodeFree> code,
            std::unique_ptr<pcre2_match_data, MatchDataFree> data)
        : code_(std::move(code)), data_(std::move(data)) {}

    std::unique_ptr<pcre2_code, CodeFree> code_;
    std::unique_ptr<pcre2_match_data, MatchDataFree> data_;
};

// Reads the file in blocks that start at a line start and end after a line break (or at the
// end given), keeping the number of the block's first line.
class Blocks {
  public:
    Blocks(int fd, std::size_t block_size, std::uint64_t offset, std::uint64_t end,
           std::uint64_t line)
        : fd_(fd), block_size_(block_size), offset_(offset), end_(end), line_(line) {}

    // The next block, empty at the end.
    Result<std::string_view> next() {
        line_at(block_.view().substr(0, taken_), taken_);  // the lines left over
        offset_ += taken_;
        line_ += taken_lines_;
        taken_ = taken_lines_ = counted_ = 0;
        if (offset_ >= end_) return std::string_view();
        std::size_t wanted = block_size_;
        for (;;) {
            const auto size =
                static_cast<std::size_t>(std::min<std::uint64_t>(wanted, end_ - offset_));
            const auto bytes = TRY(block_.read(fd_, offset_, size));
            const std::size_t got = bytes.size();
            if (got == 0) return std::string_view();
            const bool last = offset_ + got >= end_ || got < size;
            const auto line_break = bytes.rfind('\n');
            if (last || line_break != std::string_view::npos ||
                wanted >= HugeFile::kMaxSearchBlock) {
                taken_ = last || line_break == std::string_view::npos ? got : line_break + 1;
                return bytes.substr(0, taken_);
            }
            wanted *= 2;  // a line longer than the block: read it whole, up to a bound
        }
    }

    // The line of the byte at `at` in the block just read; `at` never goes back within a block.
    std::uint64_t line_at(std::string_view block, std::size_t at) {
        taken_lines_ += static_cast<std::uint64_t>(
            std::count(block.begin() + static_cast<std::ptrdiff_t>(counted_),
                       block.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
        counted_ = at;
        return line_ + taken_lines_;
    }

  private:
    int fd_;
    std::size_t block_size_;
    std::uint64_t offset_;
    std::uint64_t end_;
    std::uint64_t line_;
    std::size_t taken_ = 0;
    std::uint64_t taken_lines_ = 0;
    std::size_t counted_ = 0;
    Block block_;
};

}  // namespace

Result<std::uint64_t> HugeFile::count(const HugeQuery& query) const {
    auto pattern = TRY(Pattern::compile(query, encoding_));
    const auto seen = snapshot();
    Blocks blocks(fd_.get(), block_size_, 0, seen.indexed, 0);
    std::uint64_t matches = 0;
    for (;;) {
        const auto block = TRY(blocks.next());
        if (block.empty()) return matches;
        for (auto at = pattern.next(block, 0); at; at = pattern.next(block, at->second)) ++matches;
    }
}

Result<std::optional<HugeMatch>> HugeFile::find(const HugeQuery& query, std::uint64_t line,
                                                std::size_t column, bool backward) const {
    auto pattern = TRY(Pattern::compile(query, encoding_));
    const auto seen = snapshot();
    if (seen.lines == 0) return std::optional<HugeMatch>();
    line = std::min(line, seen.lines - 1);
    // The match at `at` in `block`, where the block's line `line_start` begins.
    const auto match_at = [this](std::string_view block, std::uint64_t match_line,
                                 std::pair<std::size_t, std::size_t> at) {
        const auto line_begin = block.rfind('\n', at.first == 0 ? 0 : at.first - 1);
        const std::size_t begin =
            line_begin == std::string_view::npos || at.first == 0 ? 0 : line_begin + 1;
        return HugeMatch{match_line, utf16_length(decode(block.substr(begin, at.first - begin))),
                         utf16_length(decode(block.substr(at.first, at.second - at.first)))};
    };
    const auto before = [line, column](const HugeMatch& match) {
        return match.line < line || (match.line == line && match.column < column);
    };
    if (!backward) {
        Blocks blocks(fd_.get(), block_size_, TRY(line_start(seen, line)), seen.indexed, line);
        for (;;) {
            const auto block = TRY(blocks.next());
            if (block.empty()) return std::optional<HugeMatch>();
            for (auto at = pattern.next(block, 0); at; at = pattern.next(block, at->second)) {
                const auto match = match_at(block, blocks.line_at(block, at->first), *at);
                if (!before(match)) return std::optional(match);
            }
        }
    }
    std::uint64_t end = line + 1 < seen.lines ? TRY(line_start(seen, line + 1)) : seen.indexed;
    std::uint64_t mark = line / kLinesPerMark;
    for (;;) {
        std::uint64_t start;
        {
            std::lock_guard lock(mutex_);
            mark = std::min<std::uint64_t>(mark, marks_.size() - 1);
            while (mark > 0 && end - marks_[mark] < block_size_) --mark;
            start = marks_[mark];
        }
        Blocks blocks(fd_.get(), block_size_, start, end, mark * kLinesPerMark);
        std::optional<HugeMatch> last;
        for (;;) {
            const auto block = TRY(blocks.next());
            if (block.empty()) break;
            for (auto at = pattern.next(block, 0); at; at = pattern.next(block, at->second)) {
                const auto match = match_at(block, blocks.line_at(block, at->first), *at);
                if (!before(match)) break;
                last = match;
            }
        }
        if (last || mark == 0) return last;
        end = start;
        --mark;
    }
}

}  // namespace tessavin
