#pragma once

#include <glib.h>

#include "tessavin/task_runner.hpp"

namespace tessavin::shell {

// The few threads on which files are read and saved, so that a slow disk, a network mount
// that hangs or a file that never ends holds one of them and never the window. Calls beyond
// its threads wait their turn. At the end it waits for none of them: a read stuck for good
// must not keep the program from ending, so what its tasks reach lives as long as the
// process (see run_shell).
class IoPool final : public TaskRunner {
  public:
    static constexpr int kThreads = 4;

    IoPool();
    ~IoPool() override;
    IoPool(const IoPool&) = delete;
    IoPool& operator=(const IoPool&) = delete;

    void spawn(std::function<void()> task) override;

  private:
    GThreadPool* pool_;
};

}  // namespace tessavin::shell
