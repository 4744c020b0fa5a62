/*
 * Turns a width-and-height pair and an axis into the capsule outline that the base class hands to
 * the physics world, and loads both from scene data.
 */
#include "platform/physics2d/CapsuleCollider2D.hpp"

#include <string>

#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"

namespace bw {

void CapsuleCollider2D::describe(ColliderShape2D& shape) const {
    shape = ColliderShape2D::Capsule(size_, direction_, offset());
}

void CapsuleCollider2D::readShapeFields(const FieldReader& f) {
    if (f.read("size", size_)) shapeChanged();
    std::string dir;
    if (!f.read("direction", dir)) return;
    if (dir == "Vertical") {
        setDirection(CapsuleDirection2D::Vertical);
    } else if (dir == "Horizontal") {
        setDirection(CapsuleDirection2D::Horizontal);
    } else {
        // An unknown word leaves direction_ as it was and marks nothing changed, so the warning
        // can name the value still in use.
        Log::Warning("CapsuleCollider2D on '{}': direction '{}' is neither Vertical nor Horizontal; kept {}",
                     gameObject().name, dir, direction_ == CapsuleDirection2D::Vertical ? "Vertical" : "Horizontal");
    }
}

}  // namespace bw
