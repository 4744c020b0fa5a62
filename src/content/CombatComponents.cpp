/*
 * Ties component types to name strings in one registry, so that authored files can ask for them by
 * name. The types come from the combat, arena, lobby and platform folders alike.
 */
#include "content/CombatComponents.hpp"

#include "arena/CyclicSpace.hpp"
#include "arena/Shop.hpp"
#include "arena/SpawnMobs.hpp"
#include "arena/TutorialManager.hpp"
#include "combat/BBfight.hpp"
#include "combat/Bullet.hpp"
#include "combat/CameraAnimations.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/PlayerData.hpp"
#include "combat/TargetAI.hpp"
#include "combat/WeaponAnimation.hpp"
#include "lobby/Chat.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/ParticleSystem.hpp"
#include "platform/anim/SpriteRenderer.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/ComponentRegistry.hpp"

namespace bw {

void registerCombatComponents(ComponentRegistry& r) {
    // The string is what authored files carry: a class can be renamed freely, but changing its
    // string breaks the files that use the old one.
    r.add<CharacterControl>("CharacterControl");
    r.add<PlayerData>("PlayerData");
    r.add<TargetAI>("TargetAI");
    r.add<Bullet>("Bullet");
    r.add<BBfight>("BBfight");
    r.add<CameraAnimations>("CameraAnimations");
    r.add<WeaponAnimation>("WeaponAnimation");
    r.add<CyclicSpace>("CyclicSpace");
    r.add<SpawnMobs>("SpawnMobs");
    r.add<TutorialManager>("TutorialManager");
    // Combat code works on these platform types: PlayerData keeps Animators, for example, and
    // WeaponAnimation a ParticleSystem.
    r.add<Animator>("Animator");
    r.add<ParticleSystem>("ParticleSystem");
    r.add<SpriteRenderer>("SpriteRenderer");
    r.add<AudioSource>("AudioSource");
    r.add<Shop>("Shop");
    r.add<Chat>("Chat");
}

}  // namespace bw
