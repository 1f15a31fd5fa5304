// read_text_file from page cache to the JSON answer handed to the bridge,
// measured against a bare read() of the same file into a fresh buffer.
// Prints the ratio per size after the table; the target is 3x at most.
//
// Then a 50 MB file opened in parts (open_text_stream), in UTF-8 and in other encodings:
// the first part, which the page shows at once, and the whole file, every part read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "sample_file.hpp"
#include "tessavin/app_state.hpp"
#include "tessavin/commands.hpp"

namespace {

using tessavin::bench::SampleFile;

// Each iteration starts again from open(), so the allocation, the first touch of its pages and the
// release of buffer and descriptor all count towards the measured time.
void bare_read(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        ::fstat(fd, &info);
        const auto size = static_cast<std::size_t>(info.st_size);
        // new char[size] leaves the bytes uninitialised; std::make_unique<char[]>(size) would zero
        // them first and add a pass over the memory to the floor.
        std::unique_ptr<char[]> buffer(new char[size]);
        std::size_t filled = 0;
        // read() may return fewer bytes than asked, so each turn continues at buffer + filled. A
        // return of 0, as for a file that shrank after fstat, must end the loop too, or it would
        // spin.
        while (filled < size) {
            const auto got = ::read(fd, buffer.get() + filled, size - filled);
            if (got <= 0) {
                break;
            }
            filled += static_cast<std::size_t>(got);
        }
        ::close(fd);
        // The bytes are not used afterwards, so the pointer is made to escape to keep the compiler
        // from dropping the work.
        benchmark::DoNotOptimize(buffer.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void read_to_json_answer(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        auto outcome = tessavin::read_text_file(path);
        if (!outcome.ok()) {
            // SkipWithError does not leave a range-based loop by itself, so the break has to
            // follow it.
            state.SkipWithError(outcome.error().c_str());
            break;
        }
        // Moved rather than copied, so that a second copy of the content does not enter the
        // timing.
        tessavin::Json answer = std::move(outcome).value();
        benchmark::DoNotOptimize(answer);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void open_in_parts(benchmark::State& state, const std::string& path, bool whole) {
    for (auto _ : state) {
        // Open streams live in the AppState. A new one per iteration discards the stream a
        // first-part run leaves unfinished, instead of letting them pile up.
        tessavin::AppState app(std::nullopt);
        auto first = tessavin::open_text_stream(app, "bench", path);
        if (!first.ok()) {
            state.SkipWithError(first.error().c_str());
            break;
        }
        tessavin::Json part = std::move(first).value();
        // Copied out before the loop, because part is overwritten by the later answers, which
        // carry no stream id.
        const auto stream = part["stream"].get<std::string>();
        while (whole && !part["done"].get<bool>()) {
            auto next = tessavin::read_text_stream(app, "bench", stream);
            if (!next.ok()) {
                state.SkipWithError(next.error().c_str());
                break;
            }
            part = std::move(next).value();
        }
        benchmark::DoNotOptimize(part);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

// The console table, then one line per size: read path time / bare read time.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            // Aggregate rows (mean, median) and failed runs are left out. With repetitions, the
            // last one overwrites the earlier times under the same name.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }
    // Runs after the last benchmark, when both sides of each ratio are known; the registration
    // order therefore does not matter.
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, time] : times_) {
            if (!name.starts_with("read_text_file/")) {
                continue;
            }
            // Keeps everything after the first slash, including the suffix the library adds for
            // UseRealTime: "read_text_file/1MiB/real_time" gives "1MiB/real_time", which finds
            // "bare_read/1MiB/real_time".
            const auto size = name.substr(name.find('/') + 1);
            const auto bare = times_.find("bare_read/" + size);
            // The bare row may be absent, for instance when a command-line filter excluded it;
            // then no ratio is printed. Both rows use milliseconds, so the unit cancels: 30 ms
            // over 10 ms prints 3.00x.
            if (bare != times_.end() && bare->second > 0) {
                std::printf("read path / bare read, %s: %.2fx (target: 3x at most)\n", size.c_str(),
                            time / bare->second);
            }
        }
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The sample files must outlive RunSpecifiedBenchmarks: the benchmarks hold just the path, and
    // the destructor deletes the file.
    const SampleFile one_mebibyte(1u << 20, "read");
    const SampleFile sixty_four_mebibytes(64u << 20, "read");
    // Pointers, because SampleFile cannot be copied.
    for (const auto* file : {&one_mebibyte, &sixty_four_mebibytes}) {
        const auto size = file == &one_mebibyte ? std::string("1MiB") : std::string("64MiB");
        benchmark::RegisterBenchmark(("bare_read/" + size).c_str(), bare_read, file->path())
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("read_text_file/" + size).c_str(), read_to_json_answer,
                                     file->path())
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    using tessavin::Encoding;
    // Counts UTF-8 bytes before encoding. ASCII doubles in UTF-16, so that file is close to 100
    // MB, while Windows-1252 comes out slightly under 50 MB, as each accented letter shrinks from
    // two bytes to one.
    const std::size_t fifty_megabytes = 50'000'000;
    const SampleFile utf8(fifty_megabytes, "read");
    const SampleFile windows_1252(fifty_megabytes, "read", Encoding::Windows1252);
    const SampleFile utf16(fifty_megabytes, "read", Encoding::Utf16Le);
    for (const auto& [file, name] :
         {std::pair{&utf8, "UTF-8"}, std::pair{&windows_1252, "WINDOWS-1252"},
          std::pair{&utf16, "UTF-16LE"}}) {
        for (const bool whole : {false, true}) {
            const auto label =
                std::string("open_text_stream/50MB/") + name + (whole ? "/whole" : "/first_part");
            benchmark::RegisterBenchmark(label.c_str(), open_in_parts, file->path(), whole)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
