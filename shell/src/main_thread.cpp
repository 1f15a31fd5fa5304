/*
 * Hands work to GLib's default main context, or runs it directly when the calling thread already
 * owns that context.
 */
#include "main_thread.hpp"

#include <glib.h>

#include "boxed.hpp"

namespace tessavin::shell {

bool on_main_thread() {
    return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

void run_on_main_thread(std::function<void()> work) {
    if (on_main_thread()) {
        // Work done here has finished when the call returns; callers must expect that.
        work();
        return;
    }
    using Work = std::function<void()>;
    g_main_context_invoke_full(
        g_main_context_default(), G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            boxed<Work>(data)();
            return G_SOURCE_REMOVE;
        },
        box(std::move(work)), destroy_box<Work>);
}

}  // namespace tessavin::shell
