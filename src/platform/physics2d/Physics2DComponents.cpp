/*
 * Registers the concrete collider kinds under their class names; the type list and the name list
 * run in the same order, so a new kind takes the same place in both.
 */
#include "platform/physics2d/Physics2DComponents.hpp"

#include "platform/engine/ComponentRegistry.hpp"
#include "platform/physics2d/BoxCollider2D.hpp"
#include "platform/physics2d/CapsuleCollider2D.hpp"
#include "platform/physics2d/CircleCollider2D.hpp"
#include "platform/physics2d/PolygonCollider2D.hpp"

namespace bw {

void registerPhysics2DComponents(ComponentRegistry& registry) {
    registry.addAll<BoxCollider2D, CircleCollider2D, CapsuleCollider2D, PolygonCollider2D>(
        {"BoxCollider2D", "CircleCollider2D", "CapsuleCollider2D", "PolygonCollider2D"});
}

}  // namespace bw
