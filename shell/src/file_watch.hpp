#pragma once

#include <string_view>

#include "tessavin/call_table.hpp"

namespace tessavin::shell {

// Adds `watch_file {path, stamp}` and `unwatch_file {path}` to the call table. A watch is a
// long poll: it answers {stamp} (null when the file is gone) as soon as the file's stamp
// differs from the given one, at once if it already does. Watches belong to the calling
// document; at most kMaxWatchesPerDocument wait at a time in one document, kMaxWatches in
// all of them.
void add_file_watch(CallTable& table);

inline constexpr int kMaxWatchesPerDocument = 16;
inline constexpr int kMaxWatches = 64;

// Answers null and drops every pending watch of a document that is gone.
void forget_file_watches(std::string_view document);

// Answers null and drops every pending watch: their documents are all gone.
void forget_all_file_watches();

}  // namespace tessavin::shell
