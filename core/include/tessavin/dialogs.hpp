#pragma once

#include <functional>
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
    // Also every file the system's type database calls text, by its real name (or, for a name
    // that says nothing, its first bytes): a dialog of the own commands, not of the original ones.
    bool also_text_types = false;
};

// What the richer open dialog offers: its filters in order (the first one chosen at first),
// where it starts (the dialog's own choice when not given), and whether several files may
// be chosen.
struct OpenRequest {
    std::span<const FileFilter> filters;
    std::optional<std::string> folder;
    bool multiple = false;
};

// What the user chose, in order; empty when cancelled.
using DialogDone = std::function<void(std::vector<DialogOutcome>)>;

// The native file dialogs, shown on the main loop.
class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // These two block the calling task thread until the user closes the dialog.
    virtual DialogOutcome pick_open(const FileFilter& filter) = 0;
    virtual DialogOutcome pick_save(const std::optional<std::string>& initial_name) = 0;
    // These return at once, on the main thread, and hand the choice to `done` when the user
    // closes the dialog; the request is read before they return.
    virtual void pick_open_files(const OpenRequest& request, DialogDone done) = 0;
    // A save dialog that starts in `folder`.
    virtual void pick_save_in(const std::string& folder,
                              const std::optional<std::string>& initial_name, DialogDone done) = 0;
};

// How a chosen path reaches the page: as lossy text (pick_open_path, pick_save_path, the
// dialog service), or exactly, as path_for_page writes it (the own commands' dialogs).
enum class PathForm { Lossy, Exact };

// A chosen file as the page names it, in `form`; nothing for a URL that names no local file.
std::optional<std::string> page_path(const DialogOutcome& outcome, PathForm form);

}  // namespace tessavin
