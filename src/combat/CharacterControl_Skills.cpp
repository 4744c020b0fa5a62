#include "combat/CharacterControl.hpp"

namespace bw {

void CharacterControl::bindSkillCalls() {}

}  // namespace bw
