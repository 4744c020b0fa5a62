#pragma once
#include "platform/physics2d/Collider2D.hpp"

namespace bw {

// Width and height of `size`; the rounded ends lie along `direction`. When the length along it is no more
// than the width across, the capsule is a circle.
class CapsuleCollider2D : public Collider2D {
public:
    Vector2 size() const { return size_; }
    void setSize(Vector2 size) {
        size_ = size;
        shapeChanged();
    }
    CapsuleDirection2D direction() const { return direction_; }
    void setDirection(CapsuleDirection2D direction) {
        direction_ = direction;
        shapeChanged();
    }
    ColliderType2D shapeType() const override { return ColliderType2D::Capsule; }

protected:
    void describe(ColliderShape2D& shape) const override;
    // "size", and "direction": "Vertical" or "Horizontal".
    void readShapeFields(const FieldReader& f) override;

private:
    Vector2 size_{0.5f, 1};
    CapsuleDirection2D direction_ = CapsuleDirection2D::Vertical;
};

}  // namespace bw
