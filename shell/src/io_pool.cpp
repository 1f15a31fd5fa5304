#include "io_pool.hpp"

#include "boxed.hpp"

namespace tessavin::shell {

namespace {
using Task = std::function<void()>;
}  // namespace

IoPool::IoPool()
    : pool_(g_thread_pool_new_full([](gpointer data, gpointer) { (*unbox<Task>(data))(); }, nullptr,
                                   destroy_box<Task>, kThreads, FALSE, nullptr)) {}

IoPool::~IoPool() {
    // Tasks not yet started are dropped (their responders answer); running ones finish on
    // their own, or never, and the pool goes with the last of them.
    g_thread_pool_free(pool_, TRUE, FALSE);
}

void IoPool::spawn(std::function<void()> task) {
    g_thread_pool_push(pool_, box(std::move(task)), nullptr);
}

}  // namespace tessavin::shell
