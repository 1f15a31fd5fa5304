// The history of saved files, in the core: a 64 MiB save that keeps the text it replaced
// against the same save with no history to write to, and the same save until its text is kept; the
// store of a 1 MB file saved 1,000 times; and list_versions over a file with 1,000 versions (what
// the version list waits for).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sample_file.hpp"
#include "tessavin/commands.hpp"

namespace {

namespace fs = std::filesystem;
using tessavin::bench::realistic_text;
using tessavin::bench::SampleFile;

// A scratch data folder for the store, emptied first; a file in place of it blocks the history.
std::string data_home(const std::string& name, bool blocked) {
    const auto folder = fs::current_path() / ("history-bench-" + name);
    fs::remove_all(folder);
    if (blocked) {
        std::ofstream(folder) << "";
    } else {
        fs::create_directories(folder);
    }
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    return folder.string();
}

// Each save writes a text the file did not hold yet, so that the one it replaces is new to
// the store too: its first bytes count the saves.
void stamp_text(std::string& text, std::size_t count) {
    const auto digits = std::to_string(count);
    text.replace(0, digits.size(), digits);
}

// With `kept_too`, the time also holds keeping the replaced text (the background worker's
// work, done here by the listing that waits for it); without, that work is done between
// iterations, so that it never runs beside the next save.
void save_64(benchmark::State& state, const std::string& path, std::string text, bool history,
             bool kept_too) {
    data_home(history ? "kept" : "blocked", !history);
    static std::size_t count = 0;  // across runs too: each save changes the file
    for (auto _ : state) {
        stamp_text(text, ++count);
        const auto outcome = tessavin::save_text_file(path, text, tessavin::Encoding::Utf8);
        if (!outcome.ok()) {
            state.SkipWithError(outcome.error().c_str());
            break;
        }
        if (!history) continue;
        if (!kept_too) state.PauseTiming();
        const auto listed = tessavin::list_versions(path);
        if (!kept_too) state.ResumeTiming();
        if (!listed.ok() || listed.value().empty()) {
            state.SkipWithError("the replaced text was not kept");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

std::uintmax_t bytes_under(const fs::path& folder) {
    std::uintmax_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) total += entry.file_size();
    }
    return total;
}

// A 1 MB file saved 1,000 times, one line changed at each save in a different place.
void store_of_1000_saves(benchmark::State& state, const std::string& path) {
    auto text = realistic_text(1'000'000);
    for (auto _ : state) {
        const auto home = data_home("thousand", false);
        fs::remove(path);
        for (std::size_t save = 1; save <= 1000; ++save) {
            // An ASCII letter changed, so that the text stays UTF-8.
            auto at = (save * 997) % text.size();
            while (static_cast<unsigned char>(text[at]) >= 0x80 || text[at] < 'a') ++at;
            text[at] = static_cast<char>('a' + save % 26);
            if (!tessavin::save_text_file(path, text, tessavin::Encoding::Utf8).ok()) {
                state.SkipWithError("save failed");
                return;
            }
        }
        // Listing waits for the texts the saves left pending to be kept.
        const auto versions = tessavin::list_versions(path).value().size();
        const auto history = fs::path(home) / "tessavin-notepad" / "history";
        state.counters["store_bytes"] = static_cast<double>(bytes_under(history));
        state.counters["object_bytes"] = static_cast<double>(bytes_under(history / "objects"));
        state.counters["versions"] = static_cast<double>(versions);
        state.counters["saved_bytes"] = 1000.0 * static_cast<double>(text.size());
    }
}

// The answer the version list waits for, over 1,000 versions.
void list_1000(benchmark::State& state, const std::string& path) {
    data_home("list", false);
    fs::remove(path);
    auto text = realistic_text(4096);
    for (std::size_t save = 1; save <= 1001; ++save) {
        stamp_text(text, save);
        if (!tessavin::save_text_file(path, text, tessavin::Encoding::Utf8).ok()) {
            state.SkipWithError("save failed");
            return;
        }
    }
    // The saves' texts kept first (the background worker's work), as long after the saves.
    static_cast<void>(tessavin::list_versions(path));
    for (auto _ : state) {
        const auto listed = tessavin::list_versions(path);
        if (!listed.ok() || listed.value().size() != 1000) {
            state.SkipWithError(listed.ok() ? std::to_string(listed.value().size()).c_str()
                                            : listed.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(listed.value());
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const SampleFile existing(64u << 20, "history");
    const auto text = realistic_text(64u << 20);
    benchmark::RegisterBenchmark("save_text_file/64MiB/no_history", save_64, existing.path(), text,
                                 false, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("save_text_file/64MiB/history", save_64, existing.path(), text,
                                 true, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("save_text_file/64MiB/history_then_kept", save_64, existing.path(),
                                 text, true, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("store/1MB_saved_1000_times", store_of_1000_saves,
                                 existing.path() + "-1mb")
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->Repetitions(1)
        ->UseRealTime();
    benchmark::RegisterBenchmark("list_versions/1000", list_1000, existing.path() + "-list")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    for (const auto* suffix : {"-1mb", "-list"}) fs::remove(existing.path() + suffix);
    for (const auto* name : {"kept", "blocked", "thousand", "list"}) {
        fs::remove_all(fs::current_path() / (std::string("history-bench-") + name));
    }
}
