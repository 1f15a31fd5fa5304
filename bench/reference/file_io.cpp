// The system alone: whole-file reads and writes with plain system calls, the floor
// under the notepad's read and write commands.
//
//   bench-file-io read FILE RUNS            read() into fresh memory + UTF-8 check
//   bench-file-io write SOURCE TARGET RUNS  write() of SOURCE's bytes to a new TARGET + fdatasync()
//
// Prints one line per run: the milliseconds it took.

#include <fcntl.h>
#include <malloc.h>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "bench-file-io: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::exit(1);
}

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::size_t file_size(int fd, const std::string& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) fail("cannot stat", path);
    return static_cast<std::size_t>(info.st_size);
}

std::size_t read_into(int fd, char* bytes, std::size_t size, const std::string& path) {
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::read(fd, bytes + filled, size - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail("cannot read", path);
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

int open_for_reading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot open", path);
    return fd;
}

// Fresh memory every run, as the program's read gets: its first touch is part of the cost.
double timed_read(const std::string& path) {
    const auto start = Clock::now();
    const int fd = open_for_reading(path);
    const std::size_t size = file_size(fd, path);
    std::unique_ptr<char[]> bytes(new char[size]);
    const std::size_t filled = read_into(fd, bytes.get(), size, path);
    ::close(fd);
    if (!simdjson::validate_utf8(bytes.get(), filled)) {
        std::fprintf(stderr, "bench-file-io: %s is not UTF-8\n", path.c_str());
        std::exit(1);
    }
    return milliseconds_since(start);
}

std::string whole_file(const std::string& path) {
    const int fd = open_for_reading(path);
    std::string bytes(file_size(fd, path), '\0');
    bytes.resize(read_into(fd, bytes.data(), bytes.size(), path));
    ::close(fd);
    return bytes;
}

double timed_write(const std::string& bytes, const std::string& target) {
    ::unlink(target.c_str());
    const auto start = Clock::now();
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot create", target);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) fail("cannot write", target);
        written += static_cast<std::size_t>(put);
    }
    if (::fdatasync(fd) != 0) fail("cannot sync", target);
    ::close(fd);
    return milliseconds_since(start);
}

int runs_argument(const char* text) {
    const int runs = std::atoi(text);
    if (runs <= 0) {
        std::fprintf(stderr, "bench-file-io: RUNS must be a positive number\n");
        std::exit(2);
    }
    return runs;
}

}  // namespace

int main(int argc, char** argv) {
    // A fixed threshold keeps every big buffer a fresh mapping instead of recycled heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "read" && argc == 4) {
        for (int run = runs_argument(argv[3]); run > 0; --run) {
            std::printf("%.3f\n", timed_read(argv[2]));
        }
        return 0;
    }
    if (mode == "write" && argc == 5) {
        const std::string bytes = whole_file(argv[2]);
        for (int run = runs_argument(argv[4]); run > 0; --run) {
            std::printf("%.3f\n", timed_write(bytes, argv[3]));
        }
        ::unlink(argv[3]);
        return 0;
    }
    std::fprintf(stderr,
                 "usage: bench-file-io read FILE RUNS | bench-file-io write SOURCE TARGET RUNS\n");
    return 2;
}
