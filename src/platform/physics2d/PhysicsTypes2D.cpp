/*
 * Looks up the transform of a hit's object, null without one.
 */
#include "platform/physics2d/PhysicsTypes2D.hpp"

#include "platform/engine/GameObject.hpp"

namespace bw {

Transform* RaycastHit2D::transform() const { return gameObject ? &gameObject->transform() : nullptr; }

}  // namespace bw
