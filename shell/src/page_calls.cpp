#include "page_calls.hpp"

#include "file_watch.hpp"
#include "fonts.hpp"
#include "printing.hpp"
#include "selection_text.hpp"
#include "services.hpp"
#include "tessavin/own_commands.hpp"
#include "web_process_restarts.hpp"
#include "window_closing.hpp"
#include "window_drops.hpp"
#include "window_navigation.hpp"

namespace tessavin::shell {

void add_page_calls(CallTable& calls, PageCallContext context) {
    add_own_commands(calls, {context.state, context.dialogs, context.windows, context.io});
    add_services(calls, {context.main_window});  // dialog, opener, app, window
    add_file_watch(calls);
    add_printing(calls, context.main_window);
    add_selection_text(calls);
    add_fonts(calls);
    add_window_closing(calls, context.main_window);
    add_window_drops(calls);
    add_refused_downloads(calls);
    add_resume_window(calls, context.restarts, context.windows);
}

}  // namespace tessavin::shell
