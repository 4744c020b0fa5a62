#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

class App;

// The App's audio mixer: groups routed into one another ("Music" into "Master"), exposed decibel
// parameters that set a group's level ("MasterVolume", "MusicVolume"), and snapshots, named sets of group
// offsets that the mix moves between over a time. Its layout is the asset table data/mixer.json:
// {"groups": {"Music": "Master", ...}, "exposed": {"MasterVolume": "Master", ...},
//  "snapshots": {"normal": {"Music": 0}, "inFreezeTime": {"Music": -8}, ...}, "start": "normal"}.
// Transitions run on real time, like sound. Headless the mixer only keeps its values; the client scales
// every source by its group's gain.
class AudioMixer {
public:
    static AudioMixer& of(App& app);

    // False (and a warning) for a parameter the mixer does not expose or a value that is not finite.
    bool SetFloat(std::string_view name, float decibels);
    bool GetFloat(std::string_view name, float& decibels) const;
    // Moves the mix to a snapshot over `seconds` of real time; false for an unknown snapshot.
    bool TransitionTo(std::string_view snapshot, float seconds);
    // The snapshot the mix is at or moving to.
    const std::string& snapshot() const { return target_; }
    bool transitioning() const;

    // A group's level now: its parameter, its snapshot offset and its parents', in decibels (-80 at least).
    float groupDecibels(std::string_view group) const;
    float groupGain(std::string_view group) const;
    bool hasGroup(std::string_view group) const { return groups_.contains(group); }

    static constexpr float kSilentDb = -80.0f;
    static float toDecibels(float volume);  // 20·log10 of the volume clamped to [0.0001, 1]

private:
    void load(App& app);
    float offsetNow(std::string_view group) const;

    App* app_ = nullptr;
    std::map<std::string, std::string, std::less<>> groups_;   // group -> parent ("" for the root)
    std::map<std::string, std::string, std::less<>> exposed_;  // parameter -> group
    std::map<std::string, float, std::less<>> params_;         // group -> decibels
    std::map<std::string, std::map<std::string, float, std::less<>>, std::less<>> snapshots_;
    std::string target_;
    std::map<std::string, float, std::less<>> from_, to_;  // offsets per group
    double startedAt_ = 0;
    float length_ = 0;
};

}  // namespace bw
