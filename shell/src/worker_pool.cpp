#include "worker_pool.hpp"

#include "boxed.hpp"

namespace tessavin::shell {

namespace {
using Task = std::function<void()>;
}  // namespace

WorkerPool::WorkerPool()
    : pool_(g_thread_pool_new_full([](gpointer data, gpointer) { (*unbox<Task>(data))(); }, nullptr,
                                   destroy_box<Task>, kMaxThreads, FALSE, nullptr)) {}

WorkerPool::~WorkerPool() {
    // Tasks not yet started are dropped (their responders answer); running ones are joined.
    g_thread_pool_free(pool_, TRUE, TRUE);
}

void WorkerPool::spawn(std::function<void()> task) {
    g_thread_pool_push(pool_, box(std::move(task)), nullptr);
}

}  // namespace tessavin::shell
