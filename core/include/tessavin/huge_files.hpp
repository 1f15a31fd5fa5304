#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tessavin/encodings.hpp"
#include "tessavin/owned_fd.hpp"
#include "tessavin/result.hpp"

namespace tessavin {

// A query over a huge file: plain text, or a regular expression (PCRE2 syntax).
struct HugeQuery {
    std::string text;
    bool regex = false;
    bool match_case = false;
};

// Where a match is, as the page counts: its line (from 0), and its column and length in
// UTF-16 code units of the line as decoded.
struct HugeMatch {
    std::uint64_t line = 0;
    std::size_t column = 0;
    std::size_t length = 0;
};

// A text file too big for the editor, shown read-only: never held whole, only the starts
// of every kLinesPerMark-th line (a 4 GB log of 100-byte lines: 40 000 marks, 320 kB), so any
// line is found by reading at most kLinesPerMark lines from the mark before it. The index
// follows the file as it grows (a log being written); a file that shrinks is indexed afresh.
// Lines and searches are read with pread from the file as it is on disk: thread-safe.
class HugeFile {
  public:
    static constexpr std::uint64_t kLinesPerMark = 1024;
    static constexpr std::size_t kBlockSize = std::size_t{4} * 1024 * 1024;
    // A line longer than this is shown cut there: a log with one line of a gigabyte stays
    // small in the page.
    static constexpr std::size_t kMaxLineBytes = std::size_t{64} * 1024;
    // What the encoding is guessed from, and checked as text in it.
    static constexpr std::size_t kSniffSize = std::size_t{1} * 1024 * 1024;
    // A search reads blocks that end after a line break; a line longer than this is searched
    // in parts of this size.
    static constexpr std::size_t kMaxSearchBlock = std::size_t{64} * 1024 * 1024;
    // What a fetch of lines reads at once.
    static constexpr std::size_t kFetchSize = std::size_t{256} * 1024;

    enum class Indexing {
        InBackground,  // a thread indexes the file, then follows its growth
        ByCaller,      // index() indexes up to the file's end when called (tests)
    };

    // Opens `path` and indexes its first block. Refused: not a regular file, not text (a NUL
    // or bytes no encoding reads in its first MiB), or an encoding whose line break is not
    // the byte 0x0A (UTF-16, UTF-32).
    static Result<std::unique_ptr<HugeFile>> open(const std::string& path,
                                                  std::optional<Encoding> forced,
                                                  Indexing indexing = Indexing::InBackground,
                                                  std::size_t block_size = kBlockSize);
    HugeFile(const HugeFile&) = delete;
    HugeFile& operator=(const HugeFile&) = delete;
    ~HugeFile();

    struct Progress {
        std::uint64_t lines = 0;    // lines known so far (a last one without a break counts)
        std::uint64_t indexed = 0;  // bytes of the file indexed
        std::uint64_t size = 0;     // bytes of the file when last looked at
        bool done = false;          // indexed up to that size
    };
    Progress progress() const;
    Encoding encoding() const { return encoding_; }
    bool unsure() const { return unsure_; }

    // Indexes what the file holds beyond the index now (its growth), or all again when it
    // shrank.
    Result<void> index();

    struct Line {
        std::string text;  // UTF-8, without its line break (LF or CR LF)
        bool cut = false;  // longer than kMaxLineBytes
    };
    // Up to `count` lines from `first`, as far as the index goes.
    Result<std::vector<Line>> lines(std::uint64_t first, std::size_t count) const;

    // The most a copy of lines holds: a selection of a whole log stays a text other programs
    // can take.
    static constexpr std::size_t kMaxCopyBytes = std::size_t{64} * 1024 * 1024;
    struct Copied {
        std::string text;         // UTF-8, the lines joined by LF, never a character cut
        std::uint64_t lines = 0;  // the lines it holds (the last one perhaps in part)
        bool whole = true;        // false when `cap` cut it short
    };
    // Lines `first` to `last` whole, however long, as far as the index goes, up to `cap` bytes:
    // from `column` of the first line and, when given, up to `end_column` of the last (UTF-16
    // code units, as the page counts; at most kMaxLineBytes, what a line shows of itself).
    Result<Copied> copy_lines(std::uint64_t first, std::uint64_t last, std::size_t column = 0,
                              std::optional<std::size_t> end_column = std::nullopt,
                              std::size_t cap = kMaxCopyBytes) const;

    // The first match at or after (`line`, `column`), or the last one before it when
    // `backward`; nothing when there is none.
    Result<std::optional<HugeMatch>> find(const HugeQuery& query, std::uint64_t line,
                                          std::size_t column, bool backward) const;
    // The matches in the indexed part of the file.
    Result<std::uint64_t> count(const HugeQuery& query) const;

  private:
    HugeFile(OwnedFd fd, Encoding encoding, bool unsure, std::size_t block_size);
    struct Snapshot {
        std::uint64_t lines = 0;
        std::uint64_t indexed = 0;
    };
    Snapshot snapshot() const;
    Result<void> index_first_block();
    Result<void> index_up_to(std::uint64_t limit);
    Result<std::uint64_t> line_start(const Snapshot& seen, std::uint64_t line) const;
    std::string decode(std::string_view bytes) const;
    // What a fetch of lines reads at once: a screen's lines are near their mark.
    std::size_t fetch_size() const { return std::min(block_size_, kFetchSize); }
    void follow();

    OwnedFd fd_;
    const Encoding encoding_;
    const bool unsure_;
    const std::size_t block_size_;

    mutable std::mutex mutex_;
    std::condition_variable stop_wait_;
    bool stopping_ = false;
    std::vector<std::uint64_t> marks_;  // start of line k * kLinesPerMark
    std::uint64_t breaks_ = 0;          // line breaks in the indexed bytes
    std::uint64_t last_start_ = 0;      // where the line after the last break starts
    std::uint64_t indexed_ = 0;
    std::uint64_t size_ = 0;
    std::mutex index_mutex_;  // one index() at a time
    std::thread follower_;
};

// The huge files the page's documents opened, each under a random id only that document
// knows; a document that goes takes its files with it.
class HugeFiles {
  public:
    static constexpr std::size_t kMaxOpenPerDocument = 8;

    // Nothing when the document already has kMaxOpenPerDocument open.
    std::optional<std::string> add(std::string_view document, std::unique_ptr<HugeFile> file);
    std::shared_ptr<HugeFile> find(std::string_view document, std::string_view id) const;
    void close(std::string_view document, std::string_view id);
    void forget(std::string_view document);
    void forget_all();

  private:
    struct Kept {
        std::string document;
        std::shared_ptr<HugeFile> file;
    };
    void forget_if(const std::function<bool(std::string_view, const Kept&)>& gone);

    mutable std::mutex mutex_;
    std::map<std::string, Kept, std::less<>> files_;
};

}  // namespace tessavin
