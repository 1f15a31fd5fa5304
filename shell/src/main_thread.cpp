#include "main_thread.hpp"

#include <glib.h>

namespace tessavin::shell {

bool on_main_thread() {
    return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

void run_on_main_thread(std::function<void()> work) {
    if (on_main_thread()) {
        work();
        return;
    }
    auto* queued = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        g_main_context_default(), G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        queued, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace tessavin::shell
