/*
 * Resolves a hit object to its pickup or prop, searching its parents too; null gives null.
 */
#include "combat/ArenaProp.hpp"
#include "combat/Pickup.hpp"
#include "platform/engine/GameObject.hpp"

namespace bw {

Pickup* Pickup::of(const GameObject* hit) { return hit ? hit->GetComponentInParent<Pickup>() : nullptr; }

ArenaProp* ArenaProp::of(const GameObject* hit) { return hit ? hit->GetComponentInParent<ArenaProp>() : nullptr; }

}  // namespace bw
