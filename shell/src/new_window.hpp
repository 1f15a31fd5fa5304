#pragma once

#include "tessavin/outcome.hpp"

namespace tessavin::shell {

// The answer of `open_new_window`: another start of this very program, without a launch file,
// as a process of its own that outlives this one; null once it is started, else
// "Nouvelle fenêtre impossible : {reason}".
Outcome open_new_window();

}  // namespace tessavin::shell
