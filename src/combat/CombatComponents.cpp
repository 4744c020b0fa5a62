#include "combat/CombatComponents.hpp"

#include "combat/BBfight.hpp"
#include "combat/Bullet.hpp"
#include "combat/CameraAnimations.hpp"
#include "combat/CameraFollow.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/CyclicSpace.hpp"
#include "combat/CyclicSpaceView.hpp"
#include "combat/FootSteps.hpp"
#include "combat/PlayerData.hpp"
#include "combat/Shadow.hpp"
#include "combat/TargetAI.hpp"
#include "combat/WeaponAnimation.hpp"
#include "platform/engine/ComponentRegistry.hpp"

namespace bw {

void registerCombatComponents(ComponentRegistry& r) {
    r.add<CharacterControl>("CharacterControl");
    r.add<PlayerData>("PlayerData");
    r.add<TargetAI>("TargetAI");
    r.add<Bullet>("Bullet");
    r.add<BBfight>("BBfight");
    r.add<CameraAnimations>("CameraAnimations");
    r.add<WeaponAnimation>("WeaponAnimation");
    r.add<CyclicSpace>("CyclicSpace");
    r.add<CyclicSpaceView>("CyclicSpaceView");
    r.add<CameraFollow>("CameraFollow");
    r.add<Shadow>("Shadow");
    r.add<FootSteps>("FootSteps");
}

}  // namespace bw
