#include "combat/CharacterControl.hpp"

namespace bw {

void CharacterControl::bindWeaponCalls() {}

}  // namespace bw
