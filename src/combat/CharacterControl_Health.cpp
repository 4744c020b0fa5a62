#include "combat/CharacterControl.hpp"

namespace bw {

void CharacterControl::bindHealthCalls() {}

}  // namespace bw
