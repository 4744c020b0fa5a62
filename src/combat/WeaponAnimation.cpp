#include "combat/WeaponAnimation.hpp"

#include "platform/anim/ParticleSystem.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"

namespace bw {

void WeaponAnimation::Deserialize(const FieldReader& f) {
    ParticleSystem* ps = nullptr;
    if (f.readComponent("shellPS", ps)) shellPS = ps;
}

void WeaponAnimation::PlayShellExtraction() {
    if (ParticleSystem* ps = shellPS.get()) ps->Play();
}

}  // namespace bw
