/*
 * Finds interface clips by name and works out how faded and swollen a widget is at a given moment
 * of one. The first lookup for an App reads the JSON table into that App's state, leaving out
 * malformed entries one by one; later lookups only search the map. Sampling turns seconds into a
 * position from 0 to 1 and interpolates each key list there.
 */
#include "platform/ui/UiClips.hpp"

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/App.hpp"
#include "platform/engine/JsonRead.hpp"

namespace bw {

namespace {

constexpr const char* kTableFile = "data/ui_clips.json";

struct UiClipTable {
    bool loaded = false;
    std::map<std::string, UiClip, std::less<>> clips;
    std::set<std::string, std::less<>> warned;
};

// An empty list gives 1, which changes nothing when looks are multiplied. With keys [1, 1.2, 1]
// and u = 0.25, x is 0.5 and i is 0, so the result is 1.1, halfway between the first two keys. The
// return for u >= 1 keeps i + 1 inside the list.
float keyAt(const std::vector<float>& keys, float u) {
    if (keys.empty()) return 1;
    if (keys.size() == 1 || u <= 0) return keys.front();
    if (u >= 1) return keys.back();
    float x = u * static_cast<float>(keys.size() - 1);
    size_t i = static_cast<size_t>(x);
    float f = x - static_cast<float>(i);
    return keys[i] + (keys[i + 1] - keys[i]) * f;
}

bool readKeys(const nlohmann::json& clip, const char* name, std::vector<float>& out) {
    auto it = clip.find(name);
    if (it == clip.end()) return true;
    if (!it->is_array() || it->empty()) return false;
    for (auto& k : *it) {
        float key = 0;
        if (!jsonNumber(k, key)) return false;
        out.push_back(key);
    }
    return true;
}

UiClipTable& table(App& app) {
    UiClipTable& t = app.state<UiClipTable>();
    if (t.loaded) return t;
    // Set before reading, so a table that cannot be read is reported once and not tried again on
    // each lookup.
    t.loaded = true;
    auto path = app.assetsDir() / kTableFile;
    auto warn = [&](const std::string& text) { app.log().write(LogLevel::Warning, text); };
    std::string error;
    auto read = readJsonTable(path, "clips", false, error);
    if (!read) {
        warn(fmt::format("Interface clips: {}; every clip has length 0", error));
        return t;
    }
    nlohmann::json& doc = *read;
    for (auto& [name, spec] : doc["clips"].items()) {
        UiClip c;
        bool ok = spec.is_object() && spec.contains("length") && jsonNumber(spec["length"], c.length) && c.length >= 0;
        // The comma expression stores the flag and then yields true, so "loop": false does not
        // reject the clip.
        if (ok && spec.contains("loop")) ok = spec["loop"].is_boolean() && (c.loop = spec["loop"].get<bool>(), true);
        ok = ok && readKeys(spec, "alpha", c.alpha) && readKeys(spec, "scale", c.scale);
        if (!ok) {
            warn(fmt::format("Interface clips: \"{}\" needs a length in seconds and number lists for alpha and scale; "
                             "skipped", name));
            continue;
        }
        t.clips[name] = std::move(c);
    }
    return t;
}

}  // namespace

UiClip::Look UiClip::sample(float t) const {
    float u = 1;
    if (length > 0) {
        u = t / length;
        // Only the fraction counts for a loop: 0.7 s into a 0.5 s clip gives 1.4, then 0.4.
        if (loop) u -= std::floor(u);
    }
    return {keyAt(alpha, u), keyAt(scale, u)};
}

const UiClip* UiClips::find(App& app, std::string_view clip) {
    UiClipTable& t = table(app);
    if (auto it = t.clips.find(clip); it != t.clips.end()) return &it->second;
    if (!clip.empty() && t.warned.emplace(clip).second)
        app.log().write(LogLevel::Warning, fmt::format("Interface clips: no clip \"{}\"", clip));
    return nullptr;
}

float UiClips::length(App& app, std::string_view clip) {
    const UiClip* c = find(app, clip);
    return c ? c->length : 0.0f;
}

}  // namespace bw
