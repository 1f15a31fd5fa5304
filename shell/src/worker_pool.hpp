#pragma once

#include <glib.h>

#include "tessavin/task_runner.hpp"

namespace tessavin::shell {

// The worker threads on which the dialog commands wait for the user. The page shows one
// dialog at a time (the bridge refuses a second one while one is shown), so a few threads
// are plenty; the bound only keeps a flood of tasks from making a thread each, later tasks
// waiting for a free one.
class WorkerPool final : public TaskRunner {
  public:
    static constexpr int kMaxThreads = 4;

    WorkerPool();
    ~WorkerPool() override;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void spawn(std::function<void()> task) override;

  private:
    GThreadPool* pool_;
};

}  // namespace tessavin::shell
