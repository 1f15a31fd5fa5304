#pragma once

#include "tessavin/call_table.hpp"
#include "window_handle.hpp"

namespace tessavin::shell {

// Adds `print_document {title, text, family?, size?}`: prints the whole text through the
// print dialog, over `window`. Answers true once the document went to the printer (or the
// file printer wrote it), false when the user cancelled; one print at a time.
void add_printing(CallTable& table, WindowHandle& window);

}  // namespace tessavin::shell
