#pragma once
#include <span>
#include <vector>

#include "platform/engine/Math.hpp"

namespace bw {

// Splits closed outlines into convex pieces that the collision routines can take.
class PolygonDecomposition {
public:
    static constexpr int kMaxVertices = 8;

    // Appends the convex pieces (counter-clockwise, at most maxVertices each) whose union is the outline.
    // Repeated points, straight-through points and a closing point equal to the first are tolerated.
    // Returns false and appends nothing when the outline has no area, has a non-finite point, or crosses
    // itself.
    static bool Decompose(std::span<const Vector2> path, std::vector<std::vector<Vector2>>& out,
                          int maxVertices = kMaxVertices);

    // Twice the signed area: positive for counter-clockwise outlines.
    static float SignedArea2(std::span<const Vector2> path);
};

}  // namespace bw
