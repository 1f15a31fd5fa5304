#pragma once

#include "tessavin/call_table.hpp"
#include "window_handle.hpp"

namespace tessavin::shell {

// What the service operations reach besides their arguments.
struct ServiceContext {
    const WindowHandle& main_window;
};

// Adds the shell's own service operations (dialog, opener, application and window) to the
// call table; each runs on the main thread and answers now or when its dialog or launch
// finishes. Operations without a grant row (dialog.confirm, opener.open_path,
// window.set_title, window.close) are never admitted, so they have no row.
void add_services(CallTable& table, ServiceContext context);

}  // namespace tessavin::shell
