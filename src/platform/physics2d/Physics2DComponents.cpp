#include "platform/physics2d/Physics2DComponents.hpp"

#include "platform/engine/ComponentRegistry.hpp"
#include "platform/physics2d/BoxCollider2D.hpp"
#include "platform/physics2d/CapsuleCollider2D.hpp"
#include "platform/physics2d/CircleCollider2D.hpp"
#include "platform/physics2d/PolygonCollider2D.hpp"

namespace bw {

void registerPhysics2DComponents(ComponentRegistry& registry) {
    registry.add<BoxCollider2D>("BoxCollider2D");
    registry.add<CircleCollider2D>("CircleCollider2D");
    registry.add<CapsuleCollider2D>("CapsuleCollider2D");
    registry.add<PolygonCollider2D>("PolygonCollider2D");
}

}  // namespace bw
