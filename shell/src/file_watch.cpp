#include "file_watch.hpp"

#include <algorithm>
#include <string>

#include "boxed.hpp"
#include "gobject_ptr.hpp"
#include "tessavin/commands.hpp"
#include "tessavin/text.hpp"

namespace tessavin::shell {

// One pending watch_file call, and the file monitor that wakes it.
struct FileWatches::Watch {
    FileWatches& owner;
    std::string document;
    std::string path;
    Json stamp;
    Responder responder;
    GObjectPtr<GFileMonitor> monitor;
};

namespace {

std::string watch_failure(std::string_view path, std::string_view reason) {
    return "Surveillance impossible de " + lossy_text(path) + " : " + std::string(reason);
}

// Answers the call if the file's stamp is no longer `stamp`; false while it still waits.
bool settle(const std::string& path, const Json& stamp, Responder& responder) {
    Outcome now = file_stamp(path);
    if (!now.ok()) {
        responder.respond(Outcome::failure(watch_failure(path, now.error())));
        return true;
    }
    if (now.value() == stamp) {
        return false;
    }
    Json answer = Json::object();
    answer["stamp"] = std::move(now).value();
    responder.respond(Outcome::success(std::move(answer)));
    return true;
}

}  // namespace

FileWatches::FileWatches() = default;

// The program ends: the monitors stop, and the calls still waiting are let go.
FileWatches::~FileWatches() {
    for (const auto& watch : pending_) {
        g_signal_handlers_disconnect_by_data(watch->monitor.get(), watch.get());
        g_file_monitor_cancel(watch->monitor.get());
    }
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
    GObjectPtr<GFileMonitor> monitor(
        g_file_monitor_file(file, G_FILE_MONITOR_WATCH_HARD_LINKS, nullptr, &error));
    if (monitor == nullptr) {
        call.respond(Outcome::failure(watch_failure(path, error->message)));
        return;
    }
    if (settle(path, stamp, call.responder)) {
        g_file_monitor_cancel(monitor.get());
        return;
    }
    auto watch =
        std::make_unique<Watch>(Watch{*this, call.document, std::move(path), std::move(stamp),
                                      std::move(call.responder), std::move(monitor)});
    g_signal_connect(watch->monitor.get(), "changed", G_CALLBACK(on_changed), watch.get());
    pending_.push_back(std::move(watch));
}

void FileWatches::on_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    if (settle(watch->path, watch->stamp, watch->responder)) {
        watch->owner.drop(watch, Outcome::success(nullptr));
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
    destroy_when_idle(std::move(owned));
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

}  // namespace tessavin::shell
