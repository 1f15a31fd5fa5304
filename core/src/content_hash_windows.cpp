/*
 * Computes a SHA-256 digest with the system's CNG and spells it in lowercase hex. The provider is
 * opened first and the hash made from it; both are released before a failure is thrown.
 */
#include <windows.h>
// After windows.h, whose types it uses.
#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "content_hash.hpp"

namespace tessavin {

std::string sha256_hex(std::string_view bytes) {
    std::array<unsigned char, 32> digest{};
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(
            BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        throw std::runtime_error("SHA-256 failed");
    }
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
        BCryptCloseAlgorithmProvider(algorithm, 0);
        throw std::runtime_error("SHA-256 failed");
    }
    bool ok = true;
    // As much of the text as a ULONG counts at a time.
    for (std::size_t at = 0; ok && at < bytes.size();) {
        // The CNG length is a 32-bit ULONG, so a part is at most 2^30 bytes: 2.5 GiB goes in as 1,
        // 1 and 0.5 GiB. Empty input skips the loop and is still finished below.
        const auto part = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
        ok = BCRYPT_SUCCESS(BCryptHashData(
            hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + at)), part, 0));
        at += part;
    }
    ok = ok && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest.data(), digest.size(), 0));
    BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!ok) throw std::runtime_error("SHA-256 failed");
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (const unsigned char byte : digest) {
        // High half first: the byte 0x3A becomes "3a".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

}  // namespace tessavin
