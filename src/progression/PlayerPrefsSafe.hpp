#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bw {

class Prefs;

// Protected text values in the device store: the key is hidden behind a digest and the value carries an
// integrity marker, so a value edited by hand reads as absent. Each value takes two physical entries,
// H(key) holding a decoy and H("_" + key) the hexadecimal value with the marker inside.
// The overloads without a store use the current App's store.
class PlayerPrefsSafe {
public:
    // Changing any of these makes every stored save unreadable: they are fixed for good.
    static constexpr std::string_view kMarkerText = "bwTin&Gear#417";  // 14 ASCII characters
    static constexpr int32_t kIntSalt = 0xB7A51C;                       // 24 bits
    static constexpr uint32_t kIntMultiplier = 0x3B9F5A27u;             // odd
    static constexpr std::string_view kDecoy = "[LOCKED-INSUFFICIENT RIGHTS]";
    static constexpr size_t kMarkerPosition = 12;
    static constexpr size_t kMarkerLength = 64;

    static void SetString(Prefs& prefs, std::string_view key, std::string_view value);
    // The store entries SetString writes, for writing them together with others in one atomic unit. A value
    // too short to carry the marker gives the decoy alone (and "Save error"), which reads as absent.
    using Entries = std::vector<std::pair<std::string, std::string>>;
    static Entries EntriesOf(std::string_view key, std::string_view value);
    static std::string GetString(const Prefs& prefs, std::string_view key, std::string_view defaultValue = {});
    static bool HasKey(const Prefs& prefs, std::string_view key);
    // The value entry of `key` exactly as stored, whether or not it passes the check; nothing when the key
    // has neither entry.
    static std::optional<std::string> StoredValue(const Prefs& prefs, std::string_view key);
    // The text inside a stored value, whatever its marker says; nothing when it is not one.
    static std::optional<std::string> DecodeUnchecked(std::string_view stored);

    static void SetString(std::string_view key, std::string_view value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static bool HasKey(std::string_view key);

    // SHA-256 of the UTF-8 bytes as 64 upper-case hexadecimal digits.
    static std::string StringHash(std::string_view x);
    static int32_t IntHash(int32_t x);

    // The integrity marker every stored value carries: StringHash(kMarkerText).
    static const std::string& Marker();
};

}  // namespace bw
