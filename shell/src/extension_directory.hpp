#pragma once

#include <string>

namespace tessavin::shell {

// The folder holding the bridge's web process extension: beside the executable in
// a build tree, under the library folder once installed. Throws StartError.
std::string extension_directory();

}  // namespace tessavin::shell
