#pragma once

#include <glib.h>

#include "tessavin/task_runner.hpp"

namespace tessavin::shell {

// A few worker threads; tasks beyond them wait for a free one, so a flood of calls never
// makes a thread each. Two pools run in the program:
// - pick_open_path and pick_save_path wait there for the user (the page shows one dialog at
//   a time: the bridge refuses a second one while one is shown); their tasks are joined at
//   the end;
// - files are read and saved there, so that a slow disk, a network mount that hangs or a
//   file that never ends holds one of them and never the window. At the end the program
//   waits for none of them: a read stuck for good must not keep it from ending, so what
//   those tasks reach lives as long as the process (see run_shell).
class WorkerPool final : public TaskRunner {
  public:
    enum class AtEnd { JoinRunning, LeaveRunning };
    static constexpr int kMaxThreads = 4;

    explicit WorkerPool(AtEnd at_end);
    ~WorkerPool() override;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void spawn(std::function<void()> task) override;

  private:
    GThreadPool* pool_;
    AtEnd at_end_;
};

}  // namespace tessavin::shell
