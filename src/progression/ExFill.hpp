#pragma once
#include "platform/engine/Component.hpp"

namespace bw {

// A main-menu bar showing how far the player is through the current level.
class ExFill : public Component {
public:
    float cofOfFill = 1.0f;  // scale set in the scene or by the bar's animation
    float fillAmount = 0.0f;
    // The fill the bar image shows each frame (cofOfFill x fillAmount).
    float imgFill = 0.0f;

    // Reads the progress from the live save record; runs when the bar starts and after a cloud record loads.
    void PlayStart();
    void Deserialize(const FieldReader& f) override;

protected:
    void Start() override { PlayStart(); }
    void Update() override { imgFill = cofOfFill * fillAmount; }
};

}  // namespace bw
