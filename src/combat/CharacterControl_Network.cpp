#include "combat/CharacterControl.hpp"
#include "platform/engine/App.hpp"
#include "platform/input/Input.hpp"

namespace bw {

bool CharacterControl::isLocal() const { return pView == nullptr; }

int CharacterControl::TeamID() const { return -1; }

void CharacterControl::setTeamID(int value) { Log::Warning("You want ot set TEAM ID?: {}", value); }

void CharacterControl::bindNetwork() {}

void CharacterControl::Flip(bool newFacingRight, bool ignoreRules) {
    if (facingRight == newFacingRight) return;
    if (!ignoreRules && !isCanFlip) return;
    Flip_RPC(newFacingRight);
}

void CharacterControl::Flip_RPC(bool newFacingRight) {
    gameObject().SetActive(true);
    facingRight = newFacingRight;
    facingRightInt = newFacingRight ? 1 : -1;
    transform().setLocalScale({static_cast<float>(facingRightInt), 1, 0});
}

float CharacterControl::sendRate() const { return 30; }

void CharacterControl::DeveloperKey() {}

void CharacterControl::JoystickR_PointerUpped() {}

}  // namespace bw
