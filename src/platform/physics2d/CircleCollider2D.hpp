/*
 * A collider whose outline is a single radius around the offset; setting the radius marks the
 * shape changed, so the world's copy is rebuilt at a later sync.
 */
#pragma once
#include "platform/physics2d/Collider2D.hpp"

namespace bw {

class CircleCollider2D : public Collider2D {
public:
    float radius() const { return radius_; }
    void setRadius(float radius) {
        radius_ = radius;
        shapeChanged();
    }
    ColliderType2D shapeType() const override { return ColliderType2D::Circle; }

protected:
    void describe(ColliderShape2D& shape) const override;
    void readShapeFields(const FieldReader& f) override;

private:
    float radius_ = 0.5f;
};

}  // namespace bw
