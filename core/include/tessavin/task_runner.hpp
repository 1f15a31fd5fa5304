#pragma once

#include <functional>

namespace tessavin {

// Runs a task off the main thread (the calls that wait for a dialog).
class TaskRunner {
  public:
    virtual ~TaskRunner() = default;
    virtual void spawn(std::function<void()> task) = 0;
};

}  // namespace tessavin
