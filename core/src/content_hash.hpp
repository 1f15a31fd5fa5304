#pragma once

#include <string>
#include <string_view>

namespace tessavin {

// The SHA-256 of `bytes` as 64 lowercase hex digits: content_hash_posix.cpp (OpenSSL) or
// content_hash_windows.cpp (the system's CNG).
std::string sha256_hex(std::string_view bytes);

}  // namespace tessavin
