/*
 * Keeps a string as hex digits with a constant marker spliced in, under keys that are themselves
 * hashes. A value takes two entries: a decoy under the hash of the key, and the data under the
 * hash of "_" plus the key. GetString wants the decoy's key to be present and the marker to be in
 * its place before it joins the digits and decodes them, and falls back to the default otherwise.
 * The writing and reading sides share the marker's position and length, so a change to either
 * makes values already stored unreadable.
 */
#include "progression/PlayerPrefsSafe.hpp"

#include <optional>

#include "platform/crypto/Sha256.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/Log.hpp"
#include "platform/prefs/Prefs.hpp"

namespace bw {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The bytes must be unsigned: a negative char shifted right would give a negative index into the
// digits. Byte 74 becomes "4A".
std::string toHex(const unsigned char* bytes, size_t n) {
    std::string out;
    out.resize(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = kHexDigits[bytes[i] >> 4];
        out[2 * i + 1] = kHexDigits[bytes[i] & 0xF];
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // toHex writes capitals, but small letters are read as well.
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The stored text of a value when it passes the integrity check (or, unchecked, whatever marker it carries);
// nothing otherwise.
std::optional<std::string> decode(std::string_view s, bool checked) {
    constexpr size_t pos = PlayerPrefsSafe::kMarkerPosition, len = PlayerPrefsSafe::kMarkerLength;
    // The length is tested first because substr throws when its start lies beyond the end.
    if (s.size() < pos + len || (checked && s.substr(pos, len) != PlayerPrefsSafe::Marker())) return std::nullopt;
    std::string hex;
    hex.reserve(s.size() - len);
    hex.append(s.substr(0, pos));
    hex.append(s.substr(pos + len));
    // Digits are paired only after the marker is cut out, since it may sit between the two digits
    // of one byte. An odd count cannot be whole bytes.
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.resize(hex.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        int hi = hexValue(hex[2 * i]), lo = hexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<char>((hi << 4) | lo);
    }
    return out;
}

}  // namespace

std::string PlayerPrefsSafe::StringHash(std::string_view x) {
    std::optional<Sha256Digest> digest = sha256(x);
    // A failed digest still gives 64 characters, the length of a SHA-256 in hex.
    if (!digest) return std::string(64, '0');
    return toHex(digest->data(), digest->size());
}

int32_t PlayerPrefsSafe::IntHash(int32_t x) {
    // Multiplying as unsigned lets the product wrap, where signed overflow would be undefined. The
    // shifts below work on the signed value and copy its sign bit, so making x unsigned would
    // change the hashes of negative numbers and stop stored integers from matching.
    auto mul = [](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) * kIntMultiplier); };
    x ^= x >> 16;
    x = mul(x);
    x ^= x >> 16;
    x = mul(x);
    x ^= x >> 16;
    return x;
}

const std::string& PlayerPrefsSafe::Marker() {
    static const std::string marker = StringHash(kMarkerText);  // a constant, computed once
    return marker;
}

PlayerPrefsSafe::Entries PlayerPrefsSafe::EntriesOf(std::string_view key, std::string_view value) {
    std::string hex = toHex(reinterpret_cast<const unsigned char*>(value.data()), value.size());
    std::string decoyKey = StringHash(key);
    // Inserting beyond the end would throw, so a value with too few digits is logged and yields
    // the decoy entry alone.
    if (hex.size() < kMarkerPosition + 1) {
        Log::Error("Save error");
        return {{std::move(decoyKey), std::string(kDecoy)}};
    }
    hex.insert(kMarkerPosition, Marker());
    std::string dataKey = StringHash(std::string("_").append(key));
    return {{std::move(decoyKey), std::string(kDecoy)}, {std::move(dataKey), std::move(hex)}};
}

void PlayerPrefsSafe::SetString(Prefs& prefs, std::string_view key, std::string_view value) {
    // Both entries in one transaction: a crash never leaves the decoy without its value or the reverse.
    prefs.SetStrings(EntriesOf(key, value));
}

std::string PlayerPrefsSafe::GetString(const Prefs& prefs, std::string_view key, std::string_view defaultValue) {
    if (!prefs.HasKey(StringHash(key))) return std::string(defaultValue);
    auto decoded = decode(prefs.GetString(StringHash(std::string("_").append(key))), true);
    return decoded ? std::move(*decoded) : std::string(defaultValue);
}

bool PlayerPrefsSafe::HasKey(const Prefs& prefs, std::string_view key) {
    std::string decoyKey = StringHash(key);
    if (!prefs.HasKey(decoyKey)) return false;
    std::string dataKey = StringHash(std::string("_").append(key));
    // "Save" is checked as a string. Any other key is checked as an integer, whose number sits
    // under the decoy key and whose salted hash sits under the data key.
    if (key == "Save") return decode(prefs.GetString(dataKey), true).has_value();
    int32_t a = prefs.GetInt(decoyKey, 0);
    int32_t b = prefs.GetInt(dataKey, 0);
    return b == IntHash(a ^ kIntSalt);
}

std::optional<std::string> PlayerPrefsSafe::StoredValue(const Prefs& prefs, std::string_view key) {
    std::string dataKey = StringHash(std::string("_").append(key));
    // One of the two entries is enough for an answer, and the text comes back still encoded, as
    // DecodeUnchecked takes it.
    if (!prefs.HasKey(StringHash(key)) && !prefs.HasKey(dataKey)) return std::nullopt;
    return prefs.GetString(dataKey);
}

// This skips the comparison with the marker, but the length and the hex digits must still be
// right.
std::optional<std::string> PlayerPrefsSafe::DecodeUnchecked(std::string_view stored) { return decode(stored, false); }

void PlayerPrefsSafe::SetString(std::string_view key, std::string_view value) {
    SetString(App::current().prefs(), key, value);
}
std::string PlayerPrefsSafe::GetString(std::string_view key, std::string_view defaultValue) {
    return GetString(App::current().prefs(), key, defaultValue);
}
bool PlayerPrefsSafe::HasKey(std::string_view key) { return HasKey(App::current().prefs(), key); }

}  // namespace bw
