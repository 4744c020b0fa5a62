/*
 * Works out the volume of sound groups arranged as a tree under Master. A group's level is the
 * sum, up its chain of parents, of the value set through SetFloat and the offset of the current
 * snapshot. TransitionTo blends the offsets from one snapshot to another over unscaled time;
 * nothing is updated per frame, as offsetNow computes the blend when asked. Instances come from
 * of, which loads the table first, and the other methods rely on the app_ it sets.
 */
#include "platform/audio/AudioMixer.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/engine/App.hpp"
#include "platform/engine/JsonRead.hpp"

namespace bw {

namespace {
constexpr const char* kTableFile = "data/mixer.json";
}

AudioMixer& AudioMixer::of(App& app) {
    AudioMixer& m = app.state<AudioMixer>();
    if (!m.app_) m.load(app);
    return m;
}

// Volume 1 gives 0 dB, 0.5 about -6 and 0.1 gives -20. The lower limit of 0.0001, which is -80 dB,
// keeps log10 away from 0.
float AudioMixer::toDecibels(float volume) {
    if (!std::isfinite(volume)) volume = 1;
    return 20.0f * std::log10(std::clamp(volume, 0.0001f, 1.0f));
}

void AudioMixer::load(App& app) {
    app_ = &app;
    // Entered before the table is read, so Master exists as the fallback parent even if the file
    // doesn't name it.
    groups_["Master"] = "";
    auto path = app.assetsDir() / kTableFile;
    std::string error;
    auto read = readJsonFile(path, error);
    nlohmann::json doc = read ? std::move(*read) : nlohmann::json();
    if (!doc.is_object()) {
        if (read) error = path.string() + ": not a JSON object";
        app.log().write(LogLevel::Warning, fmt::format("Audio mixer: {}; one Master group", error));
        snapshots_["normal"];
        target_ = "normal";
        return;
    }
    const nlohmann::json groups = doc.value("groups", nlohmann::json::object());
    const nlohmann::json exposed = doc.value("exposed", nlohmann::json::object());
    const nlohmann::json snapshots = doc.value("snapshots", nlohmann::json::object());
    for (auto& [g, parent] : groups.items())
        groups_[g] = parent.is_string() ? parent.get<std::string>() : std::string();
    // A parent the table does not name, or a loop, would leave a group unrouted: it goes to Master.
    for (auto& [g, parent] : groups_) {
        std::string p = parent;
        // Follows the parents up to the empty name that ends a chain. Coming back to g shows a
        // loop through g itself; the hop limit catches a loop further up, such as A to B to C to
        // B. Only values change here, so the iteration over groups_ stays valid.
        for (int hops = 0; !p.empty(); ++hops) {
            auto it = groups_.find(p);
            if (it == groups_.end() || hops > 16 || p == g) {
                app.log().write(LogLevel::Warning, fmt::format("Audio mixer: group \"{}\" has no valid parent; routed to Master", g));
                parent = g == "Master" ? "" : "Master";
                break;
            }
            p = it->second;
        }
    }
    for (auto& [name, g] : exposed.items())
        if (g.is_string() && groups_.contains(g.get<std::string>())) exposed_[name] = g.get<std::string>();
    for (auto& [name, offsets] : snapshots.items()) {
        // The snapshot is created even when its offsets are unusable; groups it doesn't list have
        // an offset of 0.
        auto& snap = snapshots_[name];
        if (!offsets.is_object()) continue;
        for (auto& [g, db] : offsets.items())
            if (double d = 0; jsonNumber(db, d) && groups_.contains(g))
                snap[g] = static_cast<float>(std::clamp(d, static_cast<double>(kSilentDb), 20.0));
    }
    if (snapshots_.empty()) snapshots_["normal"];
    auto startIt = doc.find("start");
    std::string start = startIt != doc.end() && startIt->is_string() ? startIt->get<std::string>() : "normal";
    // Falls back to the first snapshot when the named start doesn't exist; the line above made
    // sure there is at least one.
    target_ = snapshots_.contains(start) ? start : snapshots_.begin()->first;
    to_ = snapshots_[target_];
    // Equal ends mean the mix starts settled, with no blend at load.
    from_ = to_;
}

bool AudioMixer::SetFloat(std::string_view name, float decibels) {
    auto it = exposed_.find(name);
    if (it == exposed_.end() || !std::isfinite(decibels)) {
        app_->log().write(LogLevel::Warning, fmt::format("Audio mixer: no parameter \"{}\" to set", name));
        return false;
    }
    // Stored under the group and not the exposed name, so two names for one group set the same
    // value.
    params_[it->second] = std::clamp(decibels, kSilentDb, 20.0f);
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& decibels) const {
    auto it = exposed_.find(name);
    if (it == exposed_.end()) return false;
    auto p = params_.find(it->second);
    // A known parameter that was never set reads as 0 dB; for an unknown name the caller's
    // variable is left untouched.
    decibels = p == params_.end() ? 0.0f : p->second;
    return true;
}

bool AudioMixer::transitioning() const { return app_ && app_->time().unscaledTime < startedAt_ + length_; }

float AudioMixer::offsetNow(std::string_view group) const {
    auto value = [&](const std::map<std::string, float, std::less<>>& m) {
        auto it = m.find(group);
        return it == m.end() ? 0.0f : it->second;
    };
    const float a = value(from_), b = value(to_);
    // Returns before the division below when there is no duration, which makes such a transition
    // take effect at once.
    if (length_ <= 0) return b;
    const float u = static_cast<float>(std::clamp((app_->time().unscaledTime - startedAt_) / length_, 0.0, 1.0));
    // Linear in decibels: from -20 to 0, a quarter of the way through gives -15.
    return a + (b - a) * u;
}

bool AudioMixer::TransitionTo(std::string_view snapshot, float seconds) {
    auto it = snapshots_.find(snapshot);
    if (it == snapshots_.end()) {
        app_->log().write(LogLevel::Warning, fmt::format("Audio mixer: no snapshot \"{}\"", snapshot));
        return false;
    }
    // From wherever the mix is now, so a transition that interrupts another does not jump.
    std::map<std::string, float, std::less<>> now;
    // All offsets are taken before from_, to_ and the times change, because offsetNow computes
    // from those very fields.
    for (auto& [g, parent] : groups_) now[g] = offsetNow(g);
    from_ = std::move(now);
    to_ = it->second;
    target_ = it->first;
    startedAt_ = app_->time().unscaledTime;
    length_ = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    return true;
}

// With -6 on a group and -4 on its parent Master the result is -10. An unknown group adds nothing
// and gives 0 dB. The hop limit bounds the walk, and the silence floor applies to the sum, not to
// each group.
float AudioMixer::groupDecibels(std::string_view group) const {
    float db = 0;
    std::string g(group);
    for (int hops = 0; !g.empty() && hops < 17; ++hops) {
        auto it = groups_.find(g);
        if (it == groups_.end()) break;
        auto p = params_.find(g);
        db += (p == params_.end() ? 0.0f : p->second) + offsetNow(g);
        g = it->second;
    }
    return std::max(db, kSilentDb);
}

float AudioMixer::groupGain(std::string_view group) const {
    const float db = groupDecibels(group);
    // At the floor the gain is exactly 0 and not a tiny remainder; above it -20 dB gives 0.1.
    return db <= kSilentDb ? 0.0f : std::pow(10.0f, db / 20.0f);
}

}  // namespace bw
