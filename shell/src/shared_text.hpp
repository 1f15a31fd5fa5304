#pragma once

#include <string>
#include <variant>

namespace tessavin::shell {

// The text of a memory file that came with a call: it must carry every seal the bridge puts
// on it, so that the sender can neither cut it while it is read nor change it afterwards.
// Takes ownership of `fd`. Answers the bytes, or why the file was refused.
struct RefusedText {
    std::string reason;
};
std::variant<std::string, RefusedText> take_shared_text(int fd);

}  // namespace tessavin::shell
