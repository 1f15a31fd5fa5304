/*
 * Fills one call table from three groups of handlers, handing each group only the members of the
 * context it works with, by position, so their order here must match that group's own type.
 */
#include "page_calls.hpp"

#include "services.hpp"
#include "shell_commands.hpp"
#include "tessavin/own_commands.hpp"

namespace tessavin::shell {

void add_page_calls(CallTable& calls, PageCallContext context) {
    add_own_commands(calls, {context.state, context.dialogs, context.windows, context.io});
    add_services(calls, {context.main_window});  // dialog, opener, app, window
    add_shell_commands(
        calls, {context.state, context.main_window, context.watches, context.close_requests,
                context.printing, context.refused_downloads, context.restarts, context.windows,
                context.io, context.spelling, context.announcer});
}

}  // namespace tessavin::shell
