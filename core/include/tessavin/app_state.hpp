#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tessavin/huge_files.hpp"
#include "tessavin/text_streams.hpp"

namespace tessavin {

// The process's single state record: the file the program was started with,
// handed to the page at most once, the files on their way to the page in parts, and the
// files too big for the editor that the page shows read-only.
class AppState {
  public:
    explicit AppState(std::optional<std::string> launch_path,
                      std::optional<std::string> missing_launch_path = std::nullopt)
        : launch_path_(std::move(launch_path)),
          missing_launch_path_(std::move(missing_launch_path)) {}

    // Takes the launch path out, leaving none behind. The lock is held only for the take-out.
    std::optional<std::string> take_launch_path() {
        std::lock_guard lock(mutex_);
        return std::exchange(launch_path_, std::nullopt);
    }

    // Takes out the path the program was started with where no file is yet, leaving none behind.
    std::optional<std::string> take_missing_launch_path() {
        std::lock_guard lock(mutex_);
        return std::exchange(missing_launch_path_, std::nullopt);
    }

    TextStreams& streams() { return streams_; }
    HugeFiles& huge_files() { return huge_files_; }

  private:
    TextStreams streams_;
    HugeFiles huge_files_;
    std::mutex mutex_;
    std::optional<std::string> launch_path_;
    std::optional<std::string> missing_launch_path_;
};

// The launch-argument rule: args[1], exactly as given (made absolute when it is not UTF-8),
// when it names an existing regular file (symbolic links followed); otherwise nothing.
// args[0] is the program.
std::optional<std::string> launch_path_from_args(const std::vector<std::string>& args);

// args[1] made absolute when nothing is at that path (a file to create), otherwise nothing: the
// launch rule above leaves such a file out, and the page offers to create it.
std::optional<std::string> missing_launch_path_from_args(const std::vector<std::string>& args);

}  // namespace tessavin
