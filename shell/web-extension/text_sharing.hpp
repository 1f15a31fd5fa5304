#pragma once

#include <jsc/jsc.h>

#include <string>
#include <variant>

#include "owned_fd.hpp"

namespace tessavin::extension {

// A sealed memory file holding exactly the UTF-8 of the string `text`, or why it could not
// be made. The seals fix its size and bytes before the shell ever sees it.
std::variant<OwnedFd, std::string> share_text(JSCValue* text);

}  // namespace tessavin::extension
