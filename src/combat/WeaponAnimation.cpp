/*
 * Plays the shell particle system named by the authored field, and does nothing when the reference
 * yields none.
 */
#include "combat/WeaponAnimation.hpp"

#include "platform/anim/ParticleSystem.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"

namespace bw {

void WeaponAnimation::Deserialize(const FieldReader& f) {
    f.read("shellPS", shellPS);
}

void WeaponAnimation::PlayShellExtraction() {
    if (ParticleSystem* ps = shellPS.get()) ps->Play();
}

}  // namespace bw
