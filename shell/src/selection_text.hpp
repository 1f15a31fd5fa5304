#pragma once

#include "tessavin/call.hpp"

namespace tessavin::shell {

// `set_selection_text {selection: "clipboard" | "primary", text}`: this program then
// offers exactly `text` on that X selection. The engine writes what the page copies with its
// no-break spaces made plain spaces, and the primary selection from the DOM's selection (only
// the lines on screen): the page hands the real text here once the engine has written its own.
void set_selection_text(Call& call);

// `selection_text {selection}`: the text another program (or this one) offers on that selection.
void selection_text(Call& call);

}  // namespace tessavin::shell
