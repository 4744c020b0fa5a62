/*
 * Supplies the base class with a circle outline and marks it changed only when a radius was
 * actually read.
 */
#include "platform/physics2d/CircleCollider2D.hpp"

#include "platform/engine/FieldReader.hpp"

namespace bw {

void CircleCollider2D::describe(ColliderShape2D& shape) const { shape = ColliderShape2D::Circle(radius_, offset()); }

void CircleCollider2D::readShapeFields(const FieldReader& f) {
    if (f.read("radius", radius_)) shapeChanged();
}

}  // namespace bw
