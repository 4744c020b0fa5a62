/*
 * A Collider2D in the shape of a box, 1 by 1 by default, whose size setter reports a shape change
 * even when the size stays the same.
 */
#pragma once
#include "platform/physics2d/Collider2D.hpp"

namespace bw {

class BoxCollider2D : public Collider2D {
public:
    Vector2 size() const { return size_; }
    void setSize(Vector2 size) {
        size_ = size;
        shapeChanged();
    }
    ColliderType2D shapeType() const override { return ColliderType2D::Box; }

protected:
    void describe(ColliderShape2D& shape) const override;
    void readShapeFields(const FieldReader& f) override;

private:
    Vector2 size_{1, 1};
};

}  // namespace bw
