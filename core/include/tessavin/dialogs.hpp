#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// What the richer open dialog offers: its filters in order (the first one chosen at first),
// where it starts (the dialog's own choice when not given), and whether several files may
// be chosen.
struct OpenRequest {
    std::span<const FileFilter> filters;
    std::optional<std::string> folder;
    bool multiple = false;
};

// The native file dialogs. Every call blocks the calling worker thread until the
// user closes the dialog; the implementation shows the dialog on the main loop.
class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    virtual DialogOutcome pick_open(const FileFilter& filter) = 0;
    virtual DialogOutcome pick_save(const std::optional<std::string>& initial_name) = 0;
    // What the user chose, in order; empty when cancelled.
    virtual std::vector<DialogOutcome> pick_open_files(const OpenRequest& request) = 0;
    // A save dialog that starts in `folder`.
    virtual DialogOutcome pick_save_in(const std::string& folder,
                                       const std::optional<std::string>& initial_name) = 0;
};

}  // namespace tessavin
