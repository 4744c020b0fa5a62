/*
 * Hands the registry the combat component types together with their text names, in a single call.
 */
#include "combat/CombatComponents.hpp"

#include "combat/BBfight.hpp"
#include "combat/Bullet.hpp"
#include "combat/CameraAnimations.hpp"
#include "combat/CameraFollow.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/CinematicManager.hpp"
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
    // Types and names are paired by position, so a new component must take the same place in both
    // lists; a swap would tie a name to the wrong type.
    r.addAll<CharacterControl, PlayerData, TargetAI, Bullet, BBfight, CameraAnimations, WeaponAnimation, CyclicSpace,
                 CyclicSpaceView, CameraFollow, Shadow, FootSteps, CinematicManager>(
        {"CharacterControl", "PlayerData", "TargetAI", "Bullet", "BBfight", "CameraAnimations", "WeaponAnimation",
         "CyclicSpace", "CyclicSpaceView", "CameraFollow", "Shadow", "FootSteps", "CinematicManager"});
}

}  // namespace bw
