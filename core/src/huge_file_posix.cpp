// A huge file's line index and its lines, read with pread from the file on disk.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "huge_file_parts.hpp"
#include "tessavin/files.hpp"
#include "tessavin/huge_files.hpp"
#include "tessavin/text.hpp"
#include "tessavin/text_encoding.hpp"

namespace tessavin {
namespace {

// A growing log is looked at this often once it is indexed.
constexpr auto kFollowPeriod = std::chrono::milliseconds(500);

// errno is saved before anything else, since building the message may itself change it. The number
// also goes along in the failure, apart from the text.
Failure system_failure(std::string_view what) {
    const int error = errno;
    return Failure{std::string(what) + " : " + std::strerror(error) + " (os error " +
                       std::to_string(error) + ")",
                   error};
}

// Asks the open descriptor rather than the path, so the size is that of the file being read even
// if its name now leads to another one.
Result<std::uint64_t> size_of(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return system_failure("état du fichier illisible");
    return static_cast<std::uint64_t>(info.st_size);
}

// A line cut short keeps no character in part: its UTF-8 ends on a whole one.
void drop_cut_character(std::string& line) {
    std::size_t back = 0;
    // Steps back over continuation bytes, three at most, because a UTF-8 character has no more
    // than that after its lead byte.
    while (back < line.size() && back < 3 &&
           (static_cast<unsigned char>(line[line.size() - 1 - back]) & 0xC0U) == 0x80U) {
        ++back;
    }
    // Nothing but continuation bytes: there is no lead byte to judge by, so the line stays as it
    // is.
    if (back == line.size()) return;
    const auto lead = static_cast<unsigned char>(line[line.size() - 1 - back]);
    const std::size_t length = lead >= 0xF0U ? 4 : lead >= 0xE0U ? 3 : lead >= 0xC0U ? 2 : 1;
    // A line ending in E2 82 gives back = 1 and a length of 3, more than the 2 bytes present, so
    // both go. With E2 82 AC the 3 bytes are all there and the line is kept.
    if (length > back + 1) line.resize(line.size() - 1 - back);
}

// Takes off one carriage return only, the one of a CRLF break; others before it belong to the
// line.
std::string_view without_cr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

Block::~Block() {
    if (data_ != nullptr) ::munmap(data_, capacity_);
}

// The view returned points into the mapping, so it holds only until the next read or the end of
// the block. A mapping that is large enough is used again, and growing it does not carry the old
// bytes over.
Result<std::string_view> Block::read(int fd, std::uint64_t offset, std::size_t count) {
    if (count > capacity_) {
        void* mapped =
            ::mmap(nullptr, count, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return system_failure("mémoire insuffisante");
        // The old mapping goes only once the new one exists, so a failed mmap leaves the block
        // with its former memory and capacity in step.
        if (data_ != nullptr) ::munmap(data_, capacity_);
        data_ = static_cast<char*>(mapped);
        capacity_ = count;
    }
    std::size_t got = 0;
    while (got < count) {
        // pread leaves the descriptor's own position alone, which lets the indexing thread and the
        // readers share one descriptor. It may return less than asked, hence the loop until the
        // count is reached or the file ends.
        const auto read = ::pread(fd, data_ + got, count - got, static_cast<off_t>(offset + got));
        if (read < 0) {
            if (errno == EINTR) continue;
            return system_failure("lecture du fichier impossible");
        }
        if (read == 0) break;
        got += static_cast<std::size_t>(read);
    }
    size_ = got;
    return view();
}

std::size_t utf8_offset(std::string_view utf8, std::size_t units) {
    std::size_t at = 0;
    while (at < utf8.size() && units > 0) {
        const auto value = static_cast<unsigned char>(utf8[at]);
        const std::size_t taken = value >= 0xF0U ? 2 : 1;
        // A column falling inside a surrogate pair gives the start of that character. In "é😀x", 2
        // units lead to byte 2, as the emoji needs 2 units and 1 is left; 3 units lead to byte 6.
        if (taken > units) break;
        units -= taken;
        ++at;
        while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0U) == 0x80U) ++at;
    }
    return at;
}

// Counts the bytes that start a character and skips continuation bytes, so "é" is 1 unit and "a😀"
// is 3.
std::size_t utf16_length(std::string_view utf8) {
    std::size_t units = 0;
    for (const char byte : utf8) {
        const auto value = static_cast<unsigned char>(byte);
        if ((value & 0xC0U) != 0x80U) ++units;
        if (value >= 0xF0U) ++units;  // a character beyond the BMP: a surrogate pair
    }
    return units;
}

HugeFile::HugeFile(OwnedFd fd, Encoding encoding, bool unsure, std::size_t block_size)
    : fd_(std::move(fd)), encoding_(encoding), unsure_(unsure), block_size_(block_size) {
    marks_.push_back(0);
}

HugeFile::~HugeFile() {
    {
        // The flag is set under the mutex so that the follower can't check it, find it false and
        // then miss the notification before it sleeps.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_wait_.notify_all();
    // The follower works through a raw pointer to this object, so it must have ended before the
    // members are destroyed. A long indexing run notices the flag after the block it is reading.
    if (follower_.joinable()) follower_.join();
}

Result<std::unique_ptr<HugeFile>> HugeFile::open(const std::string& path,
                                                 std::optional<Encoding> forced, Indexing indexing,
                                                 std::size_t block_size) {
    // O_NONBLOCK keeps the opening of a named pipe without a writer from hanging; the check for a
    // regular file then refuses it.
    OwnedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return system_failure("ouverture impossible");
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return system_failure("état du fichier illisible");
    if (!S_ISREG(status.st_mode)) return Failure{"ce n’est pas un fichier ordinaire"};
    Block sniff;
    std::string_view sniffed = TRY(sniff.read(fd.get(), 0, kSniffSize));
    // Judged on whole lines, so that a character cut at the sniff's end is not taken for a fault.
    if (sniffed.size() == kSniffSize) {
        if (const auto last = sniffed.rfind('\n'); last != std::string_view::npos) {
            sniffed = sniffed.substr(0, last + 1);
        }
    }
    const auto detected = detect_encoding(sniffed, forced);
    if (!detected.ok()) return Failure{detected.failure().reason};
    const auto encoding = detected.value().encoding;
    // The index looks for the single byte 0A. In UTF-16 that byte can also be half of another
    // character, such as U+010A, so encodings with wider units are refused.
    if (info(encoding).unit != 1) {
        return Failure{"la vue des grands fichiers ne lit pas l’" +
                       std::string(info(encoding).label) +
                       " ; convertissez le fichier en UTF-8 pour le lire ici"};
    }
    std::unique_ptr<HugeFile> file(
        new HugeFile(std::move(fd), encoding, detected.value().unsure, block_size));
    // The first block is indexed before the follower starts, so the beginning of the file can be
    // shown as soon as open returns.
    TRY(file->index_first_block());
    if (indexing == Indexing::InBackground) {
        file->follower_ = std::thread([raw = file.get()] { raw->follow(); });
    }
    return file;
}

Result<void> HugeFile::index_first_block() {
    // index_mutex_ lets one indexing run go at a time, so the position a run copies out at its
    // start can't be moved by another. mutex_ is held only briefly, to read or publish the state.
    std::lock_guard one_at_a_time(index_mutex_);
    return index_up_to(block_size_);
}

Result<void> HugeFile::index() {
    std::lock_guard one_at_a_time(index_mutex_);
    return index_up_to(UINT64_MAX);
}

// Indexes from where the index ends, at most `limit` bytes; called under index_mutex_.
Result<void> HugeFile::index_up_to(std::uint64_t limit) {
    // The size is taken once per run. Bytes appended later wait for the next run, so a log that
    // keeps growing can't hold this loop forever.
    const auto size = TRY(size_of(fd_.get()));
    std::uint64_t offset;
    std::uint64_t breaks;
    std::uint64_t last_start;
    {
        std::lock_guard lock(mutex_);
        if (size < indexed_) {  // cut shorter (a log rotated in place): everything afresh
            marks_.assign(1, 0);
            breaks_ = last_start_ = indexed_ = 0;
        }
        size_ = size;
        offset = indexed_;
        breaks = breaks_;
        last_start = last_start_;
    }
    // Compares with what remains instead of adding first, because offset + UINT64_MAX would
    // overflow. The subtraction can't wrap, since a size below the indexed part has just reset the
    // offset to 0.
    const std::uint64_t end = limit >= size - offset ? size : offset + limit;
    Block block;
    std::vector<std::uint64_t> new_marks;
    while (offset < end) {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(block_size_, end - offset));
        const auto bytes = TRY(block.read(fd_.get(), offset, wanted));
        const std::size_t got = bytes.size();
        if (got == 0) break;  // cut shorter meanwhile: the next call starts again
        const char* const start = bytes.data();
        const char* at = start;
        const char* const stop = start + got;
        while (const void* found = std::memchr(at, '\n', static_cast<std::size_t>(stop - at))) {
            const auto* line_break = static_cast<const char*>(found);
            ++breaks;
            // The line starts just after its break: a break at byte 9 of a block read from offset
            // 100 makes the next line start at 110.
            last_start = offset + static_cast<std::uint64_t>(line_break - start) + 1;
            // Only one line start in kLinesPerMark is stored, which keeps the index small;
            // line_start finds the others by reading on from a mark.
            if (breaks % kLinesPerMark == 0) new_marks.push_back(last_start);
            at = line_break + 1;
        }
        offset += got;
        // Marks, counts and position are published together after each block, so a reader sees one
        // consistent state and can use the part already indexed while the rest is being read.
        std::lock_guard lock(mutex_);
        if (stopping_) break;
        marks_.insert(marks_.end(), new_marks.begin(), new_marks.end());
        new_marks.clear();
        breaks_ = breaks;
        last_start_ = last_start;
        indexed_ = offset;
    }
    return {};
}

void HugeFile::follow() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // index() takes mutex_ itself, so it must be free here; readers also need it during a long
        // run.
        lock.unlock();
        // A failed read (a file on a disk that went) leaves the index as it is.
        (void)index();
        lock.lock();
        // Sleeps until the next look at the file, but wakes at once when the destructor sets the
        // flag.
        stop_wait_.wait_for(lock, kFollowPeriod, [this] { return stopping_; });
    }
}

HugeFile::Progress HugeFile::progress() const {
    std::lock_guard lock(mutex_);
    // Bytes after the last break count as a line: "a\nb" has 1 break, a last start of 2 and 3
    // bytes indexed, so 2 lines. "a\nb\n" also gives 2, as nothing follows its last break, and an
    // empty file gives 0. While indexing goes on, the last line counted may be only partly
    // indexed.
    return Progress{breaks_ + (indexed_ > last_start_ ? 1 : 0), indexed_, size_, indexed_ >= size_};
}

// A reader works from this one pair of values to its end, so the line count and the byte limit
// agree even if the index grows meanwhile.
HugeFile::Snapshot HugeFile::snapshot() const {
    const auto now = progress();
    return Snapshot{now.lines, now.indexed};
}

// Starts from the nearest mark at or before the line and counts breaks from there. For line
// kLinesPerMark + 5 it starts at marks_[1] and passes 5 breaks, so it never passes over more than
// kLinesPerMark - 1 lines.
Result<std::uint64_t> HugeFile::line_start(const Snapshot& seen, std::uint64_t line) const {
    std::uint64_t offset;
    {
        std::lock_guard lock(mutex_);
        offset = marks_[std::min<std::uint64_t>(line / kLinesPerMark, marks_.size() - 1)];
    }
    std::uint64_t at_line = (line / kLinesPerMark) * kLinesPerMark;
    Block block;
    while (at_line < line && offset < seen.indexed) {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(fetch_size(), seen.indexed - offset));
        const auto bytes = TRY(block.read(fd_.get(), offset, wanted));
        const std::size_t got = bytes.size();
        if (got == 0) break;
        std::size_t at = 0;
        while (at_line < line) {
            const auto found = bytes.find('\n', at);
            if (found == std::string::npos) break;
            ++at_line;
            at = found + 1;
        }
        // While the line is still ahead the whole block has been used up; once reached, the offset
        // moves only to just after the last break counted.
        offset += at_line < line ? got : at;
    }
    return offset;
}

std::string HugeFile::decode(std::string_view bytes) const {
    if (encoding_ == Encoding::Utf8) {
        // A byte that is not UTF-8 further on than the encoding was judged: shown, not refused.
        std::string text;
        while (!bytes.empty()) {
            // The valid stretch is copied whole, then one bad byte becomes one replacement
            // character and the search resumes right after it: "a", FF, "b" gives "a", U+FFFD,
            // "b". Dropping at least one byte each time is what makes the loop end.
            const auto valid = valid_utf8_prefix(bytes);
            text.append(bytes.substr(0, valid));
            bytes.remove_prefix(valid);
            if (bytes.empty()) break;
            text += "\uFFFD";
            bytes.remove_prefix(1);
        }
        return text;
    }
    std::string text;
    StreamDecoder decoder(encoding_);
    const auto taken = decoder.decode(bytes, text);
    // The decoder's text is kept only if it took all the bytes. Otherwise it is thrown away and
    // the line rebuilt from its ASCII bytes, with a replacement character for each other byte.
    if (taken && *taken == bytes.size()) {
        decoder.finish(text);
        return text;
    }
    // Bytes the encoding found at the start does not read: shown, not refused.
    text.clear();
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) < 0x80U) {
            text += byte;
        } else {
            text += "\uFFFD";
        }
    }
    return text;
}

Result<std::vector<HugeFile::Line>> HugeFile::lines(std::uint64_t first, std::size_t count) const {
    const auto seen = snapshot();
    std::vector<Line> found;
    // A start past the last known line is an empty answer, not a failure.
    if (first >= seen.lines || count == 0) return found;
    std::uint64_t offset = TRY(line_start(seen, first));
    Block block;
    std::string line;
    bool cut = false;
    while (found.size() < count && offset < seen.indexed) {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(fetch_size(), seen.indexed - offset));
        const auto bytes = TRY(block.read(fd_.get(), offset, wanted));
        const std::size_t got = bytes.size();
        if (got == 0) break;
        std::size_t at = 0;
        while (at < got && found.size() < count) {
            const auto end = bytes.find('\n', at);
            const std::size_t stop = end == std::string::npos ? got : end;
            // The limit is in bytes of the file, before decoding. Once a line is cut its room is
            // 0, so the rest is read past without being stored, up to its break.
            const std::size_t room = cut ? 0 : kMaxLineBytes - std::min(kMaxLineBytes, line.size());
            line.append(bytes.substr(at, std::min(stop - at, room)));
            if (stop - at > room && !cut) {
                cut = true;
                // Must run at the moment of the cut, while the partial character is still the end
                // of the line.
                if (encoding_ == Encoding::Utf8) drop_cut_character(line);
            }
            // No break in the rest of this block: what was gathered stays in line and cut, and the
            // next block goes on with the same line.
            if (end == std::string::npos) {
                at = got;
                break;
            }
            found.push_back(Line{decode(without_cr(line)), cut});
            line.clear();
            cut = false;
            at = end + 1;
        }
        // at is the whole block if a line runs on, or the byte after the last break used if enough
        // lines were found.
        offset += at;
    }
    // The last line, without a break after it.
    if (found.size() < count && offset >= seen.indexed && !line.empty()) {
        found.push_back(Line{decode(without_cr(line)), cut});
    }
    // The byte order mark is part of the file's first line on disk, but not of its text.
    if (first == 0 && !found.empty() && found.front().text.starts_with("\uFEFF")) {
        found.front().text.erase(0, std::string_view("\uFEFF").size());
    }
    return found;
}

Result<HugeFile::Copied> HugeFile::copy_lines(std::uint64_t first, std::uint64_t last,
                                              std::size_t column,
                                              std::optional<std::size_t> end_column,
                                              std::size_t cap) const {
    // Columns are held to the length of line the view can show, which also bounds the 4 * column
    // extra bytes kept for the first line below.
    column = std::min(column, kMaxLineBytes);
    if (end_column) end_column = std::min(*end_column, kMaxLineBytes);
    const auto seen = snapshot();
    Copied copied;
    if (first >= seen.lines || last < first) return copied;
    // seen.lines is at least 1 here, as first is below it, so the subtraction can't wrap.
    last = std::min(last, seen.lines - 1);
    std::uint64_t offset = TRY(line_start(seen, first));
    std::uint64_t at_line = first;
    // Adds one line's bytes; false once the cap is reached.
    const auto take = [&](std::string_view raw, bool ended) {
        if (copied.lines > 0) {
            // The cap is tested before the separator is added. Lines are joined by a plain "\n"
            // whatever the file uses, with none after the last one.
            if (copied.text.size() >= cap) {
                copied.whole = false;
                return false;
            }
            copied.text += '\n';
        }
        std::string text = decode(ended ? without_cr(raw) : raw);
        if (at_line == 0 && text.starts_with("\uFEFF")) {
            text.erase(0, std::string_view("\uFEFF").size());
        }
        const std::size_t end =
            at_line == last && end_column ? utf8_offset(text, *end_column) : text.size();
        // Columns are turned into byte offsets after decoding. On a single line "hello", column 1
        // and end column 3 give "el"; a start past the end is brought back to it, giving an empty
        // piece.
        const std::size_t begin = at_line == first ? std::min(utf8_offset(text, column), end) : 0;
        text = text.substr(begin, end - begin);
        const std::size_t room = cap - std::min(cap, copied.text.size());
        // With a cap of 100 and 90 bytes copied, the separator makes 91, so a line of 12 bytes is
        // cut to 9 and the copy is marked as not whole. A cut inside a character loses that
        // character too, so the text may end a little under the cap.
        if (!ended || text.size() > room) {
            text.resize(std::min(room, text.size()));
            drop_cut_character(text);
            copied.whole = false;
        }
        copied.text += text;
        ++copied.lines;
        ++at_line;
        return copied.whole;
    };
    Block block;
    std::string line;
    while (at_line <= last && offset < seen.indexed) {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(block_size_, seen.indexed - offset));
        const auto bytes = TRY(block.read(fd_.get(), offset, wanted));
        const std::size_t got = bytes.size();
        if (got == 0) break;
        std::size_t at = 0;
        while (at < got && at_line <= last) {
            const auto end = bytes.find('\n', at);
            const std::size_t stop = end == std::string::npos ? got : end;
            // A few bytes past the room left, so that the cut falls on a character of the text,
            // and those before the first line's column.
            const std::size_t room = cap - std::min(cap, copied.text.size() + line.size()) + 4 +
                                     (at_line == first ? 4 * column : 0);
            // More of the line is here than could be kept, so it is handed over unfinished and the
            // copy stops, without reading on for a break that may be very far away.
            if (stop - at > room) {
                line.append(bytes.substr(at, room));
                take(line, false);
                return copied;
            }
            line.append(bytes.substr(at, stop - at));
            if (end == std::string::npos) {
                at = got;
                break;
            }
            // False means the cap was reached, which is still a successful result: the caller gets
            // the text so far, with whole set to false.
            if (!take(line, true)) return copied;
            line.clear();
            at = end + 1;
        }
        // As in lines(), a line without its break yet stays in the buffer and the next block adds
        // to it.
        offset += at;
    }
    // The last line, without a break after it.
    if (at_line <= last && offset >= seen.indexed && !line.empty()) take(line, true);
    return copied;
}

}  // namespace tessavin
