#pragma once

#include "tessavin/call_table.hpp"

namespace tessavin::shell {

// Adds `set_selection_text {selection: "clipboard" | "primary", text}`: this program then
// offers exactly `text` on that X selection. The engine writes what the page copies with its
// no-break spaces made plain spaces, and the primary selection from the DOM's selection (only
// the lines on screen): the page hands the real text here once the engine has written its own.
void add_selection_text(CallTable& table);

}  // namespace tessavin::shell
