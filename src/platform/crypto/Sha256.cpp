/*
 * Hashes a byte string in one OpenSSL call, accepting the result only when the call succeeds and
 * reports exactly 32 bytes.
 */
#include "platform/crypto/Sha256.hpp"

#include <openssl/evp.h>

#include "platform/engine/Log.hpp"

namespace bw {

std::optional<Sha256Digest> sha256(std::string_view data) {
    Sha256Digest digest{};
    unsigned int n = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &n, EVP_sha256(), nullptr) != 1 || n != digest.size()) {
        Log::Error("SHA-256 digest failed");
        return std::nullopt;
    }
    return digest;
}

}  // namespace bw
