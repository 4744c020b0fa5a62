#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "progression/SaveBase.hpp"

namespace bw {

class Prefs;
struct SaveData;

// The stored form of the save record: one JSON object whose keys are the field names in stored order.
struct SaveSerialization : SaveBase {
    static constexpr std::string_view kPrefsKey = "Save";
    // A stored record the game could not use, kept as it was (a plain entry) before a new one replaced it.
    static constexpr std::string_view kBackupKey = "SaveBackup";

    SaveSerialization() = default;
    explicit SaveSerialization(const SaveData& live);

    std::string ToJson() const;
    // Nothing (and an error line) when the text is not a JSON object. A key that is missing leaves its field
    // empty; a key of the wrong type is logged and leaves its field empty; neither touches the other fields.
    static std::optional<SaveSerialization> FromJson(std::string_view text);

    // The record under the protected key "Save", when present, intact and decodable.
    static std::optional<SaveSerialization> ReadFrom(const Prefs& prefs);
    // Stores the record under the protected key "Save" in one atomic write.
    void WriteTo(Prefs& prefs) const;
};

}  // namespace bw
