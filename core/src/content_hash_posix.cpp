#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <stdexcept>

#include "content_hash.hpp"

namespace tessavin {

std::string sha256_hex(std::string_view bytes) {
    // The history's worker may still hash while the process ends: OpenSSL's own clean-up at
    // exit would free what it uses under it.
    static const bool initialised = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
    static_cast<void>(initialised);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) !=
        1) {
        throw std::runtime_error("SHA-256 failed");
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int at = 0; at < length; ++at) {
        hex += kDigits[digest[at] >> 4];
        hex += kDigits[digest[at] & 0x0F];
    }
    return hex;
}

}  // namespace tessavin
