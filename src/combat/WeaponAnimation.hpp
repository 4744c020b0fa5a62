#pragma once
#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"

namespace bw {

class ParticleSystem;

// Sits on a weapon object of the soldier's body. A weapon whose shell leaves at a given moment of its own
// animation (a pump, a bolt) ejects it from an event of that animation instead of at the shot.
class WeaponAnimation : public Component {
public:
    Ref<ParticleSystem> shellPS;

    void PlayShellExtraction();

    void Deserialize(const FieldReader& f) override;
};

}  // namespace bw
