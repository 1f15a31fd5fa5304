#include "gtk_file_dialogs.hpp"

#include <future>
#include <utility>

#include "main_thread.hpp"

namespace tessavin::shell {

struct GtkFileDialogs::Waiter {
    std::mutex mutex;
    bool answered = false;
    std::promise<DialogOutcome> outcome;

    void answer(DialogOutcome value) {
        std::lock_guard lock(mutex);
        if (std::exchange(answered, true)) return;
        outcome.set_value(std::move(value));
    }
};

DialogOutcome GtkFileDialogs::pick_open(const FileFilter& filter) {
    ChooserRequest request;
    request.mode = ChooserRequest::Mode::OpenFile;
    ChooserFilter text_files{std::string(filter.name), {}};
    for (const auto extension : filter.extensions) {
        text_files.extensions.emplace_back(extension);
    }
    request.filters.push_back(std::move(text_files));
    return show_and_wait(std::move(request));
}

DialogOutcome GtkFileDialogs::pick_save(const std::optional<std::string>& initial_name) {
    ChooserRequest request;
    request.mode = ChooserRequest::Mode::Save;
    request.initial_name = initial_name;
    return show_and_wait(std::move(request));
}

DialogOutcome GtkFileDialogs::show_and_wait(ChooserRequest request) {
    // Waiting here on the main thread would wait for ourselves.
    if (on_main_thread()) return {};

    auto waiter = std::make_shared<Waiter>();
    auto outcome = waiter->outcome.get_future();
    {
        std::lock_guard lock(mutex_);
        if (shut_down_) return {};
        waiting_.insert(waiter);
    }
    run_on_main_thread([this, waiter, request = std::move(request)] {
        show_file_chooser(parent_.get(), request, [waiter](ChooserResult chosen) {
            waiter->answer(chosen.empty() ? DialogOutcome{} : std::move(chosen.front()));
        });
    });
    DialogOutcome result = outcome.get();
    std::lock_guard lock(mutex_);
    waiting_.erase(waiter);
    return result;
}

void GtkFileDialogs::shut_down() {
    std::lock_guard lock(mutex_);
    shut_down_ = true;
    for (const auto& waiter : waiting_) {
        waiter->answer({});
    }
}

}  // namespace tessavin::shell
