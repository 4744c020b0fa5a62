#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bw {

// The device key-value store: typed int / float / string values by key. Reading a key with another type
// than it was written with yields the default, as on the engines this game was designed for.
class Prefs {
public:
    virtual ~Prefs() = default;

    virtual void SetInt(std::string_view key, int32_t value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const = 0;
    virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) const = 0;
    virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) const = 0;
    virtual bool HasKey(std::string_view key) const = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    // Flushes everything written so far to durable storage.
    virtual void Save() = 0;

    // Writes several string entries as one atomic unit: after a crash either all or none are stored.
    virtual void SetStrings(const std::vector<std::pair<std::string, std::string>>& entries) = 0;
};

// Opens the store of one profile: <dataDir>/<profile>.prefs.sqlite, created when missing.
// Returns an in-memory store when dataDir is empty.
// Returns nullptr (with a log line) when the store cannot be opened or the profile name could leave dataDir.
std::unique_ptr<Prefs> openPrefs(const std::filesystem::path& dataDir, std::string_view profile);
// An existing store, opened for reading only (nullptr with a log line otherwise); writes to it fail.
std::unique_ptr<Prefs> openPrefsReadOnly(const std::filesystem::path& dataDir, std::string_view profile);
// The file openPrefs uses for a profile.
std::filesystem::path prefsFilePath(const std::filesystem::path& dataDir, std::string_view profile);
std::unique_ptr<Prefs> makeMemoryPrefs();

}  // namespace bw
