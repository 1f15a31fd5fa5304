#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <mutex>
#include <set>

#include "file_chooser.hpp"
#include "tessavin/dialogs.hpp"
#include "window_handle.hpp"

namespace tessavin::shell {

// The own commands' file dialogs, shown on the main loop over the main window. pick_open and
// pick_save are called on a worker thread, which waits until the user closes the dialog; the
// others are called on the main thread and answer from the dialog's response.
class GtkFileDialogs final : public FileDialogs {
  public:
    explicit GtkFileDialogs(const WindowHandle& parent) : parent_(parent) {}

    DialogOutcome pick_open(const FileFilter& filter) override;
    DialogOutcome pick_save(const std::optional<std::string>& initial_name) override;
    void pick_open_files(const OpenRequest& request, DialogDone done) override;
    void pick_save_in(const std::string& folder, const std::optional<std::string>& initial_name,
                      DialogDone done) override;

    // Answers every waiting and every later request of a worker with nothing, so that no
    // worker waits on a main loop that has stopped.
    void shut_down();

  private:
    struct Waiter;

    ChooserResult show_and_wait(ChooserRequest request);
    DialogOutcome show_and_wait_for_one(ChooserRequest request);

    const WindowHandle& parent_;
    std::mutex mutex_;
    bool shut_down_ = false;
    std::set<std::shared_ptr<Waiter>> waiting_;
};

}  // namespace tessavin::shell
