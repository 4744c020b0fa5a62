#pragma once
#include <vector>

#include "platform/physics2d/Collider2D.hpp"

namespace bw {

// One or more closed outlines (convex or not) in the object's space; the collider is their union. An outline
// without area or crossing itself is left out with a warning.
class PolygonCollider2D : public Collider2D {
public:
    PolygonCollider2D();

    int pathCount() const { return static_cast<int>(paths_.size()); }
    // Extra paths start empty; fewer drops the last ones.
    void setPathCount(int count);
    // An empty outline for an index out of range.
    const std::vector<Vector2>& GetPath(int index) const;
    // Replaces one outline; an index past the last path adds paths up to it.
    void SetPath(int index, std::vector<Vector2> points);
    // Path 0.
    const std::vector<Vector2>& points() const { return GetPath(0); }
    void setPoints(std::vector<Vector2> points) { SetPath(0, std::move(points)); }

    ColliderType2D shapeType() const override { return ColliderType2D::Polygon; }

protected:
    void describe(ColliderShape2D& shape) const override;
    // "points" (path 0), or "path0", "path1", ... for several outlines.
    void readShapeFields(const FieldReader& f) override;

private:
    std::vector<std::vector<Vector2>> paths_;
};

}  // namespace bw
