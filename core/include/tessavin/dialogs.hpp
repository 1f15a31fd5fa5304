#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessavin {

// What a file dialog gave back: nothing (cancelled), a local path, or a URL.
struct DialogOutcome {
    enum class Kind { Nothing, Path, Url };
    Kind kind = Kind::Nothing;
    std::string value;  // path bytes as the system gave them, or the URL
};

struct FileFilter {
    std::string_view name;
    std::span<const std::string_view> extensions;  // bare, no dot
};

// The native file dialogs. Both calls block the calling worker thread until the
// user closes the dialog; the implementation shows the dialog on the main loop.
class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    virtual DialogOutcome pick_open(const FileFilter& filter) = 0;
    virtual DialogOutcome pick_save(const std::optional<std::string>& initial_name) = 0;
};

}  // namespace tessavin
