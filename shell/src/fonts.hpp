#pragma once

#include "tessavin/call_table.hpp"

namespace tessavin::shell {

// Adds `font_families`: {monospace: [family, ...] (the installed monospace families, sorted),
// proportional: family (the desktop's interface font)}, for the page's font choice.
void add_fonts(CallTable& table);

}  // namespace tessavin::shell
