#pragma once

namespace bw {

class ComponentRegistry;

// Adds "BoxCollider2D", "CircleCollider2D", "CapsuleCollider2D" and "PolygonCollider2D" for scene files.
void registerPhysics2DComponents(ComponentRegistry& registry);

}  // namespace bw
