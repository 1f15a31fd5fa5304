#pragma once

#include <array>
#include <string_view>

namespace tessavin::detail {

// Every service operation that a local page in the window "main" may call.
extern const std::array<std::string_view, 97> kGrantedServiceOperations;

}  // namespace tessavin::detail
