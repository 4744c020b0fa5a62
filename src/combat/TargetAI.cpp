/*
 * Reads the practice target's team from the authored field "TeamID".
 */
#include "combat/TargetAI.hpp"

#include "platform/engine/FieldReader.hpp"

namespace bw {

void TargetAI::Deserialize(const FieldReader& f) { f.read("TeamID", teamID); }

}  // namespace bw
