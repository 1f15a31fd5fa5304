#pragma once

#include <stdexcept>

namespace tessavin::shell {

// The shell cannot start: reported on standard error, exit status 101.
struct StartError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace tessavin::shell
