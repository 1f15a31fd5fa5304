#pragma once

#include <string>

namespace tessavin {

// 128 random bits from the system's source, in hex: an id no other page can guess.
std::string random_id();

}  // namespace tessavin
