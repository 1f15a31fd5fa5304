#include "file_watch.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gobject_ptr.hpp"
#include "tessavin/commands.hpp"

namespace tessavin::shell {
namespace {

// One pending watch_file call, and the file monitor that wakes it.
struct Watch {
    std::string document;
    std::string path;
    Json stamp;
    Responder responder;
    GObjectPtr<GFileMonitor> monitor;
};

// The pending watches, all on the main thread. They live as long as the program: the process
// ends with them, their calls unanswered, as with every call still waiting then.
class FileWatches {
  public:
    void watch(Call& call);
    void unwatch(std::string_view document, std::string_view path);
    void forget(std::string_view document);
    void forget_all();

  private:
    static void on_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data);
    // Answers the watch if its file's stamp moved on; false while it still waits.
    bool settle(Watch& watch);
    void drop(Watch* watch, Outcome answer);
    template <typename Matches>
    void drop_all(Matches matches);

    std::vector<std::unique_ptr<Watch>> pending_;
};

FileWatches& watches() {
    static auto* const all = new FileWatches;
    return *all;
}

std::string watch_failure(std::string_view path, std::string_view reason) {
    return "Surveillance impossible de " + std::string(path) + " : " + std::string(reason);
}

void FileWatches::watch(Call& call) {
    auto path = call.take_path("path");
    if (!call.args.contains("stamp")) {
        call.reject_argument("stamp", "command " + call.name + " missing required key stamp");
    }
    Json stamp = std::move(call.args["stamp"]);
    if (!stamp.is_object() && !stamp.is_null()) {
        call.reject_type("stamp", stamp, "a file stamp or null");
    }
    const auto held = std::count_if(pending_.begin(), pending_.end(), [&](const auto& watch) {
        return watch->document == call.document;
    });
    // Each watch holds a file monitor (an inotify watch): the documents of one window,
    // its frames included, share a bound too.
    const auto too_many = [&](std::string_view where, int most) {
        call.respond(Outcome::failure(watch_failure(path, "trop de fichiers surveillés" +
                                                              std::string(where) + " (" +
                                                              std::to_string(most) + " au plus)")));
    };
    if (held >= kMaxWatchesPerDocument) {
        too_many("", kMaxWatchesPerDocument);
        return;
    }
    if (std::ssize(pending_) >= kMaxWatches) {
        too_many(" dans la fenêtre", kMaxWatches);
        return;
    }

    // The monitor first: a change between the first look and its start is not missed.
    g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
    g_autoptr(GError) error = nullptr;
    GFileMonitor* monitor =
        g_file_monitor_file(file, G_FILE_MONITOR_WATCH_HARD_LINKS, nullptr, &error);
    if (monitor == nullptr) {
        call.respond(Outcome::failure(watch_failure(path, error->message)));
        return;
    }
    auto watch = std::make_unique<Watch>(Watch{call.document, std::move(path), std::move(stamp),
                                               std::move(call.responder),
                                               GObjectPtr<GFileMonitor>(monitor)});
    if (settle(*watch)) {
        g_file_monitor_cancel(monitor);
        return;
    }
    g_signal_connect(monitor, "changed", G_CALLBACK(on_changed), watch.get());
    pending_.push_back(std::move(watch));
}

bool FileWatches::settle(Watch& watch) {
    Outcome now = file_stamp(watch.path);
    if (!now.ok()) {
        watch.responder.respond(Outcome::failure(watch_failure(watch.path, now.error())));
        return true;
    }
    if (now.value() == watch.stamp) {
        return false;
    }
    Json answer = Json::object();
    answer["stamp"] = std::move(now).value();
    watch.responder.respond(Outcome::success(std::move(answer)));
    return true;
}

void FileWatches::on_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    auto& all = watches();
    if (all.settle(*watch)) {
        all.drop(watch, Outcome::success(nullptr));
    }
}

// Takes the watch out of the table, answering it with `answer` unless it already was. The
// monitor may be in the middle of its signal: it is let go once the main loop is idle.
void FileWatches::drop(Watch* watch, Outcome answer) {
    const auto found = std::find_if(pending_.begin(), pending_.end(),
                                    [&](const auto& pending) { return pending.get() == watch; });
    if (found == pending_.end()) {
        return;
    }
    std::unique_ptr<Watch> owned = std::move(*found);
    pending_.erase(found);
    g_signal_handlers_disconnect_by_data(owned->monitor.get(), owned.get());
    g_file_monitor_cancel(owned->monitor.get());
    owned->responder.respond(std::move(answer));
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) {
            delete static_cast<Watch*>(data);
            return G_SOURCE_REMOVE;
        },
        owned.release(), nullptr);
}

template <typename Matches>
void FileWatches::drop_all(Matches matches) {
    std::vector<Watch*> chosen;
    for (const auto& watch : pending_) {
        if (matches(*watch)) {
            chosen.push_back(watch.get());
        }
    }
    for (auto* watch : chosen) {
        drop(watch, Outcome::success(nullptr));
    }
}

void FileWatches::unwatch(std::string_view document, std::string_view path) {
    drop_all([&](const Watch& watch) { return watch.document == document && watch.path == path; });
}

void FileWatches::forget(std::string_view document) {
    drop_all([&](const Watch& watch) { return watch.document == document; });
}

void FileWatches::forget_all() {
    drop_all([](const Watch&) { return true; });
}

}  // namespace

void add_file_watch(CallTable& table) {
    table.add("watch_file", CallTable::Runs::Now, [](Call& call) { watches().watch(call); });
    table.add("unwatch_file", CallTable::Runs::Now, [](Call& call) {
        watches().unwatch(call.document, call.take_path("path"));
        call.respond(Outcome::success(nullptr));
    });
}

void forget_file_watches(std::string_view document) {
    watches().forget(document);
}

void forget_all_file_watches() {
    watches().forget_all();
}

}  // namespace tessavin::shell
