#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/prefs/Prefs.hpp"

namespace bw {

// One stored value with the type it was written with.
using PrefsValue = std::variant<int32_t, float, std::string>;

// The store kept in memory only: for tests, and as the read cache of the file-backed store.
class MemoryPrefs final : public Prefs {
public:
    void SetInt(std::string_view key, int32_t value) override { put(key, value); }
    void SetFloat(std::string_view key, float value) override { put(key, value); }
    void SetString(std::string_view key, std::string_view value) override { put(key, std::string(value)); }
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const override;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override { values_.clear(); }
    void Save() override {}
    void SetStrings(const std::vector<std::pair<std::string, std::string>>& entries) override;

    void put(std::string_view key, PrefsValue value);
    const PrefsValue* find(std::string_view key) const;
    void forEach(const std::function<void(const std::string&, const PrefsValue&)>& fn) const;
    size_t size() const { return values_.size(); }

private:
    std::map<std::string, PrefsValue, std::less<>> values_;
};

}  // namespace bw
