#pragma once

#include <glib.h>

#include "tessavin/task_runner.hpp"

namespace tessavin::shell {

// The worker threads on which the dialog commands wait for the user. It grows
// with the number of open dialogs, so one waiting call never holds up another.
class WorkerPool final : public TaskRunner {
  public:
    WorkerPool();
    ~WorkerPool() override;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void spawn(std::function<void()> task) override;

  private:
    GThreadPool* pool_;
};

}  // namespace tessavin::shell
