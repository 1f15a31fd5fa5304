#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessavin {
struct ScopeValues;
}

namespace tessavin::shell {

// What the opener hands to the desktop's default handler for the address a page asked to
// open: the address parsed strictly and written out again, or nothing when it is refused.
// A mailto address loses its attachment fields and its fragment. `scope` is the opener's
// admitted scope; without one nothing is opened.
std::optional<std::string> opener_address(std::string_view url, const ScopeValues* scope);

}  // namespace tessavin::shell
