#pragma once

namespace tessavin::shell {

// The program: start-up, then the event loop until the main window closes.
// Returns the process's exit status (101 when the shell cannot start).
int run(int argc, char** argv);

}  // namespace tessavin::shell
