#pragma once

#include <gio/gio.h>

#include <memory>
#include <string_view>
#include <vector>

#include "tessavin/call.hpp"

namespace tessavin::shell {

// The pending `watch_file {path, stamp}` calls. A watch is a long poll: it answers {stamp}
// (null when the file is gone) as soon as the file's stamp differs from the given one, at once
// if it already does. Watches belong to the calling document; at most kMaxWatchesPerDocument
// wait at a time in one document, kMaxWatches in all of them. Main thread only.
class FileWatches {
  public:
    static constexpr int kMaxWatchesPerDocument = 16;
    static constexpr int kMaxWatches = 64;

    FileWatches();
    ~FileWatches();
    FileWatches(const FileWatches&) = delete;
    FileWatches& operator=(const FileWatches&) = delete;

    void watch(Call& call);
    // Answers null the document's watches of `path` (`unwatch_file {path}`).
    void unwatch(std::string_view document, std::string_view path);
    // Answers null and drops every pending watch of a document that is gone.
    void forget(std::string_view document);
    // Answers null and drops every pending watch: their documents are all gone.
    void forget_all();

  private:
    struct Watch;

    static void on_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data);
    void drop(Watch* watch, Outcome answer);
    template <typename Matches>
    void drop_all(Matches matches);

    std::vector<std::unique_ptr<Watch>> pending_;
};

}  // namespace tessavin::shell
