/*
 * Runs tasks on a GLib thread pool, boxing each std::function so that it can travel as a plain
 * pointer.
 */
#include "worker_pool.hpp"

#include "boxed.hpp"

namespace tessavin::shell {

namespace {
using Task = std::function<void()>;
}  // namespace

// destroy_box frees the tasks that the destructor drops before they have run.
WorkerPool::WorkerPool(AtEnd at_end)
    : pool_(g_thread_pool_new_full([](gpointer data, gpointer) { (*unbox<Task>(data))(); }, nullptr,
                                   destroy_box<Task>, kMaxThreads, FALSE, nullptr)),
      at_end_(at_end) {}

// With LeaveRunning this returns while started tasks are still going.
WorkerPool::~WorkerPool() {
    // Tasks not yet started are dropped (their responders answer).
    g_thread_pool_free(pool_, TRUE, at_end_ == AtEnd::JoinRunning);
}

void WorkerPool::spawn(std::function<void()> task) {
    g_thread_pool_push(pool_, box(std::move(task)), nullptr);
}

}  // namespace tessavin::shell
