#pragma once

#include "tessavin/call.hpp"
#include "tessavin/task_runner.hpp"

namespace tessavin {
class AppState;
}  // namespace tessavin

namespace tessavin::shell {

// `set_selection_text {selection: "clipboard" | "primary", text}`: this program then
// offers exactly `text` on that X selection. The engine writes what the page copies with its
// no-break spaces made plain spaces, and the primary selection from the DOM's selection (only
// the lines on screen): the page hands the real text here once the engine has written its own.
void set_selection_text(Call& call);

// `selection_text {selection}`: the text another program (or this one) offers on that selection.
void selection_text(Call& call);

// `copy_huge_file_lines {view, first, last}`: this program takes the clipboard with the lines of
// a huge file's view (read on `io`, up to HugeFile::kMaxCopyBytes), whatever their number.
void copy_huge_file_lines(Call& call, AppState& state, TaskRunner& io);

}  // namespace tessavin::shell
