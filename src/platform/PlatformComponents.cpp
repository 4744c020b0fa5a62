/*
 * Registers the platform's component types with a ComponentRegistry, handing the physics and
 * interface types to their own functions and adding the rest here.
 */
#include "platform/PlatformComponents.hpp"

#include "platform/anim/Animator.hpp"
#include "platform/anim/ParticleSystem.hpp"
#include "platform/anim/SpriteRenderer.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/ComponentRegistry.hpp"
#include "platform/net/NetView.hpp"
#include "platform/physics2d/Physics2DComponents.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/UiComponents.hpp"

namespace bw {

void registerPlatformComponents(ComponentRegistry& r) {
    registerPhysics2DComponents(r);
    registerUiComponents(r);
    // Names and types are paired by position, so a new type needs its name at the same place.
    r.addAll<Animator, ParticleSystem, SpriteRenderer, AudioSource, Camera, NetView>(
        {"Animator", "ParticleSystem", "SpriteRenderer", "AudioSource", "Camera", "NetView"});
}

}  // namespace bw
