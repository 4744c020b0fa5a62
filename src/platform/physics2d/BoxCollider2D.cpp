/*
 * Builds the box shape from the stored size and the collider's offset, and reports a shape change
 * when reading the size field succeeds.
 */
#include "platform/physics2d/BoxCollider2D.hpp"

#include "platform/engine/FieldReader.hpp"

namespace bw {

void BoxCollider2D::describe(ColliderShape2D& shape) const { shape = ColliderShape2D::Box(size_, offset()); }

void BoxCollider2D::readShapeFields(const FieldReader& f) {
    if (f.read("size", size_)) shapeChanged();
}

}  // namespace bw
