#pragma once

#include "tessavin/outcome.hpp"

namespace tessavin::shell {

// The answer of `font_families`: {monospace: [family, ...] (the installed monospace families,
// sorted), all: [family, ...] (every installed family, sorted), proportional: family (the
// desktop's interface font)}, for the page's font choice.
Json font_families();

}  // namespace tessavin::shell
