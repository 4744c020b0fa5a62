#include "combat/CharacterControl.hpp"

namespace bw {

void CharacterControl::bindFiringCalls() {}

// Firing on release joins here with the aiming code.
void CharacterControl::JoystickR_PointerUpped() {}

}  // namespace bw
