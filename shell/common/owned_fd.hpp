#pragma once

// The core's owned file descriptor; reached by its path because the web process
// extension does not link the core.
#include "../../core/include/tessavin/owned_fd.hpp"
