/*
 * Offers the file chooser in two ways: pick_open and pick_save block the calling worker thread
 * until the user answers, while pick_open_files and pick_save_in return at once and answer through
 * a callback. The blocking calls go through show_and_wait, which registers a Waiter, has the main
 * thread show the dialog and sleeps on the Waiter's future. shut_down wakes the sleepers with an
 * empty result and turns later blocking calls away; `mutex_` guards the flag and the set both
 * sides use.
 */
#include "gtk_file_dialogs.hpp"

#include <future>
#include <utility>

#include "main_thread.hpp"

namespace tessavin::shell {

struct GtkFileDialogs::Waiter {
    std::mutex mutex;
    bool answered = false;
    std::promise<ChooserResult> outcome;

    void answer(ChooserResult value) {
        std::lock_guard lock(mutex);
        // The dialog and shut_down may both answer; the first wins, since setting a promise twice
        // throws.
        if (std::exchange(answered, true)) return;
        outcome.set_value(std::move(value));
    }
};

namespace {

ChooserFilter chooser_filter(const FileFilter& filter) {
    ChooserFilter chosen{std::string(filter.name), {}, filter.also_text_types};
    for (const auto extension : filter.extensions) {
        chosen.extensions.emplace_back(extension);
    }
    return chosen;
}

}  // namespace

DialogOutcome GtkFileDialogs::pick_open(const FileFilter& filter) {
    ChooserRequest request;
    request.mode = ChooserRequest::Mode::OpenFile;
    request.filters.push_back(chooser_filter(filter));
    return show_and_wait_for_one(std::move(request));
}

DialogOutcome GtkFileDialogs::pick_save(const std::optional<std::string>& initial_name) {
    ChooserRequest request;
    request.mode = ChooserRequest::Mode::Save;
    request.initial_name = initial_name;
    return show_and_wait_for_one(std::move(request));
}

void GtkFileDialogs::pick_open_files(const OpenRequest& open, DialogDone done) {
    ChooserRequest request;
    request.mode = ChooserRequest::Mode::OpenFile;
    for (const auto& filter : open.filters) {
        request.filters.push_back(chooser_filter(filter));
    }
    request.initial_folder = open.folder;
    request.multiple = open.multiple;
    // Called directly, without a hop to the main thread, so the caller must already be on it.
    show_file_chooser(parent_.get(), request, std::move(done));
}

void GtkFileDialogs::pick_save_in(const std::string& folder,
                                  const std::optional<std::string>& initial_name, DialogDone done) {
    ChooserRequest request;
    request.mode = ChooserRequest::Mode::Save;
    request.initial_folder = folder;
    request.initial_name = initial_name;
    show_file_chooser(parent_.get(), request, std::move(done));
}

DialogOutcome GtkFileDialogs::show_and_wait_for_one(ChooserRequest request) {
    auto chosen = show_and_wait(std::move(request));
    return chosen.empty() ? DialogOutcome{} : std::move(chosen.front());
}

ChooserResult GtkFileDialogs::show_and_wait(ChooserRequest request) {
    // Waiting here on the main thread would wait for ourselves.
    if (on_main_thread()) return {};

    auto waiter = std::make_shared<Waiter>();
    auto outcome = waiter->outcome.get_future();
    {
        std::lock_guard lock(mutex_);
        // The flag is tested and the waiter added under one lock: shut_down either finds this
        // waiter in the set or has already set the flag, so no thread is left sleeping.
        if (shut_down_) return {};
        waiting_.insert(waiter);
    }
    run_on_main_thread([this, waiter, request = std::move(request)] {
        show_file_chooser(parent_.get(), request,
                          [waiter](ChooserResult chosen) { waiter->answer(std::move(chosen)); });
    });
    // Waits without holding `mutex_`, which shut_down needs in order to wake this thread.
    ChooserResult result = outcome.get();
    std::lock_guard lock(mutex_);
    waiting_.erase(waiter);
    return result;
}

void GtkFileDialogs::shut_down() {
    std::lock_guard lock(mutex_);
    shut_down_ = true;
    for (const auto& waiter : waiting_) {
        // A woken thread needs `mutex_` to erase its waiter, so the set cannot change during this
        // loop.
        waiter->answer({});
    }
}

}  // namespace tessavin::shell
