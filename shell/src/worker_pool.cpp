#include "worker_pool.hpp"

#include <memory>

namespace tessavin::shell {

WorkerPool::WorkerPool()
    : pool_(g_thread_pool_new_full(
          [](gpointer data, gpointer) {
              std::unique_ptr<std::function<void()>> task(
                  static_cast<std::function<void()>*>(data));
              (*task)();
          },
          nullptr, [](gpointer task) { delete static_cast<std::function<void()>*>(task); }, -1,
          FALSE, nullptr)) {}

WorkerPool::~WorkerPool() {
    // Tasks not yet started are dropped (their responders answer); running ones are joined.
    g_thread_pool_free(pool_, TRUE, TRUE);
}

void WorkerPool::spawn(std::function<void()> task) {
    g_thread_pool_push(pool_, new std::function<void()>(std::move(task)), nullptr);
}

}  // namespace tessavin::shell
