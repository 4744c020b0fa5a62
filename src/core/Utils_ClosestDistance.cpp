/*
 * Compares positions in x and y alone; since the points are chosen by transform position, the
 * result can exceed the true gap.
 */
#include "core/Utils.hpp"
#include "platform/engine/Transform.hpp"
#include "platform/physics2d/Collider2D.hpp"

namespace bw {

float Utils::ClosestDistance(const Collider2D& a, const Collider2D& b) {
    Vector3 pb = b.transform().position();
    Vector3 pa = a.transform().position();
    Vector2 ca = a.ClosestPoint({pb.x, pb.y});
    Vector2 cb = b.ClosestPoint({pa.x, pa.y});
    return (ca - cb).magnitude();
}

}  // namespace bw
