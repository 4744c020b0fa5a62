/*
 * Values live in one ordered map: put is the way in for the setters, find is the way out for the
 * getters, and each getter adds a type test so that a missing key and a key of another type both
 * end in the caller's default.
 */
#include "platform/prefs/MemoryPrefs.hpp"

namespace bw {

void MemoryPrefs::put(std::string_view key, PrefsValue value) {
    // The map's transparent comparison accepts a string_view, so a std::string is built only for a
    // new key.
    auto it = values_.find(key);
    if (it == values_.end())
        values_.emplace(std::string(key), std::move(value));
    else
        it->second = std::move(value);
}

// The pointer leads into the map: adding other keys leaves it valid, deleting this key or clearing
// the map does not.
const PrefsValue* MemoryPrefs::find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

int32_t MemoryPrefs::GetInt(std::string_view key, int32_t defaultValue) const {
    const PrefsValue* v = find(key);
    const int32_t* i = v ? std::get_if<int32_t>(v) : nullptr;
    return i ? *i : defaultValue;
}

float MemoryPrefs::GetFloat(std::string_view key, float defaultValue) const {
    const PrefsValue* v = find(key);
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : defaultValue;
}

std::string MemoryPrefs::GetString(std::string_view key, std::string_view defaultValue) const {
    const PrefsValue* v = find(key);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string(defaultValue);
}

bool MemoryPrefs::HasKey(std::string_view key) const { return find(key) != nullptr; }

void MemoryPrefs::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

void MemoryPrefs::SetStrings(const std::vector<std::pair<std::string, std::string>>& entries) {
    for (auto& [k, v] : entries) put(k, v);
}

void MemoryPrefs::forEach(const std::function<void(const std::string&, const PrefsValue&)>& fn) const {
    for (auto& [k, v] : values_) fn(k, v);
}

std::unique_ptr<Prefs> makeMemoryPrefs() { return std::make_unique<MemoryPrefs>(); }

}  // namespace bw
