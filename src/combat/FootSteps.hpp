#pragma once
#include <string>
#include <vector>

#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/Random.hpp"

namespace bw {

class Animator;
class AudioSource;

// Footstep sounds of a soldier's body: grass on map 14, stone elsewhere, at a slightly varied pitch.
// Step() is the walk clip's footfall; the clip has two per cycle, and this component plays them while the
// body's animator walks.
class FootSteps : public Component {
public:
    // Seconds between two footfalls of the walk clip (half its cycle).
    static constexpr float kFootfallSeconds = 3.14159265f / 11.0f;
    static constexpr int kGrassMap = 14;

    std::vector<std::string> grassClips;
    std::vector<std::string> stoneClips;
    float volumeScale = 1.0f;
    Ref<AudioSource> source;  // the object's own when not set

    void Step();
    int stepCount() const { return steps_; }

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Update() override;

private:
    // Cosmetic draws stay off the App's shared generator, which devices keep in step.
    Random random_;
    Animator* animator_ = nullptr;
    float sinceStep_ = 0;
    bool walking_ = false;
    int steps_ = 0;
};

}  // namespace bw
