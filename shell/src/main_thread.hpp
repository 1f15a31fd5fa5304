#pragma once

#include <functional>

namespace tessavin::shell {

// Runs `work` on the main loop: at once when called there, else queued for it.
void run_on_main_thread(std::function<void()> work);

bool on_main_thread();

}  // namespace tessavin::shell
