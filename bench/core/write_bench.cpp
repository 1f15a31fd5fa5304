// write_text_file over an existing file (the crash-safe save: backup copy, rewrite
// in place, each synced) against the plain system calls: write() + fdatasync() of
// a new file, and the bare in-place rewrite without a backup. Prints the ratios
// after the table.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "sample_file.hpp"
#include "tessavin/commands.hpp"

namespace {

using tessavin::bench::realistic_text;
using tessavin::bench::SampleFile;

// Writes at explicit offsets with pwrite, so it starts at byte 0 wherever the descriptor's own
// position is, and resumes after a short write. The descriptor stays the caller's to close, also
// on failure.
void write_whole(benchmark::State& state, int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const auto put =
            ::pwrite(fd, text.data() + written, text.size() - written, static_cast<off_t>(written));
        if (put <= 0) {
            state.SkipWithError("write failed");
            return;
        }
        written += static_cast<std::size_t>(put);
    }
}

// The floor: a new file, written and its data synced.
void bare_write(benchmark::State& state, const std::string& path, const std::string& text) {
    // The unlink makes each iteration create a new file; without it, later iterations would
    // truncate and reuse the previous one. On the first iteration there may be nothing to remove,
    // which is harmless.
    for (auto _ : state) {
        ::unlink(path.c_str());
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        write_whole(state, fd, text);
        ::fdatasync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

// What a save without a backup costs: the file rewritten in place, cut and synced.
void bare_rewrite(benchmark::State& state, const std::string& path, const std::string& text) {
    for (auto _ : state) {
        // Neither O_CREAT nor O_TRUNC: the file must already exist, and its old bytes are
        // overwritten where they lie.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        write_whole(state, fd, text);
        // The cut comes after the write, so it would only remove a tail left by longer old
        // content. Here old and new are both 64 MiB and the length stays the same. If the cut
        // fails, the sync is skipped.
        if (::ftruncate(fd, static_cast<off_t>(text.size())) != 0 || ::fsync(fd) != 0) {
            state.SkipWithError("truncate or sync failed");
        }
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

// The target exists before the first iteration and gets the same text each time, so each save
// replaces a file of equal size.
void save(benchmark::State& state, const std::string& path, const std::string& text) {
    for (auto _ : state) {
        const auto outcome = tessavin::write_text_file(path, text);
        if (!outcome.ok()) {
            state.SkipWithError(outcome.error().c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

// The console table, then the save's time over each bare row's.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            // Keeps measured runs and drops aggregates and failures, so that a failed run's time
            // is not recorded.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto saved = times_.find("write_text_file/64MiB");
        if (saved == times_.end()) {
            return;
        }
        for (const char* bare : {"bare_write/64MiB", "bare_rewrite/64MiB"}) {
            const auto found = times_.find(bare);
            if (found != times_.end() && found->second > 0) {
                std::printf("crash-safe save / %s: %.2fx\n", bare, saved->second / found->second);
            }
        }
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Shared by the in-place rewrite and the save. Both put back the text it was created with,
    // since realistic_text gives the same bytes for the same size, so neither changes the starting
    // point of the other.
    const SampleFile existing(64u << 20, "write");
    const auto text = realistic_text(64u << 20);
    // A sibling of the existing file, so that both are in the same directory and the rows compare
    // the same file system.
    const auto fresh = existing.path() + "-new";
    // RegisterBenchmark keeps its own copies of the path and the text. Wall-clock time is used
    // because waiting for a sync costs hardly any CPU time.
    benchmark::RegisterBenchmark("bare_write/64MiB", bare_write, fresh, text)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("bare_rewrite/64MiB", bare_rewrite, existing.path(), text)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("write_text_file/64MiB", save, existing.path(), text)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The last bare_write iteration leaves its file behind, and no SampleFile owns it. Removing a
    // file that was not created, as when that row is filtered out, is not an error.
    std::filesystem::remove(fresh);
    return 0;
}
