#pragma once
#include <cstdint>

#include "platform/engine/Component.hpp"
#include "platform/engine/Events.hpp"
#include "platform/engine/Object.hpp"

namespace bw {

class AudioSource;
class ParticleSystem;

// The arena's rain or snow (which of them is the scene's particle look). Every peer decides from the room's
// shared seed whether it falls and how, so all agree without a message; the match manager raises
// UpdateSettingsEvent whenever its clock is re-synchronised, and the weather catches up with the clock.
class ClimateController : public Component {
public:
    // Raised on the App (events<ClimateController::UpdateSettingsEvent>) to make every controller decide again.
    struct UpdateSettingsEvent {};

    Ref<ParticleSystem> weather;
    Ref<AudioSource> audioSource;

    // Whether it rains or snows now.
    bool falling() const { return falling_; }

    void UpdateSettings();
    // The same with the given chance of precipitation (the remote setting's value in the game).
    void UpdateSettings(float precipitationChance);

    void Deserialize(const FieldReader& f) override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Subscription onUpdate_;
    bool falling_ = false;
};

}  // namespace bw
