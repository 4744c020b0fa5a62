#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace bw {

using Sha256Digest = std::array<uint8_t, 32>;

// The SHA-256 digest of `data`; nullopt (logged) if the crypto library fails, which callers must not treat as
// a digest.
std::optional<Sha256Digest> sha256(std::string_view data);

}  // namespace bw
