#pragma once
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/physics2d/PhysicsTypes2D.hpp"

namespace bw {

class PhysicsScene2D;

// The 2D physics queries of the current App, as game code calls them. Layer masks are 32-bit (bit n = layer
// n); a distance left out is unlimited. Directions need not be unit length; a zero direction or distance
// finds what contains the start. All-hits queries clear and fill the caller's vector (nearest first for
// casts, collider order for overlaps) and return the count, so a kept vector makes them allocation-free.
class Physics2D {
public:
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = Infinity,
                                uint32_t layerMask = kDefaultRaycastLayers);
    static int RaycastAll(Vector2 origin, Vector2 direction, float distance, uint32_t layerMask,
                          std::vector<RaycastHit2D>& results);
    static RaycastHit2D Linecast(Vector2 start, Vector2 end, uint32_t layerMask = kDefaultRaycastLayers);
    static int LinecastAll(Vector2 start, Vector2 end, uint32_t layerMask, std::vector<RaycastHit2D>& results);

    // The single forms answer the first collider in collider order, or nullptr.
    static Collider2D* OverlapPoint(Vector2 point, uint32_t layerMask = kDefaultRaycastLayers);
    static int OverlapPointAll(Vector2 point, uint32_t layerMask, std::vector<Collider2D*>& results);
    static Collider2D* OverlapCircle(Vector2 point, float radius, uint32_t layerMask = kDefaultRaycastLayers);
    static int OverlapCircleAll(Vector2 point, float radius, uint32_t layerMask, std::vector<Collider2D*>& results);
    // size is the full width and height; angle in degrees.
    static Collider2D* OverlapBox(Vector2 point, Vector2 size, float angle, uint32_t layerMask = kDefaultRaycastLayers);
    static int OverlapBoxAll(Vector2 point, Vector2 size, float angle, uint32_t layerMask,
                             std::vector<Collider2D*>& results);
    static Collider2D* OverlapCapsule(Vector2 point, Vector2 size, CapsuleDirection2D direction, float angle,
                                      uint32_t layerMask = kDefaultRaycastLayers);
    static int OverlapCapsuleAll(Vector2 point, Vector2 size, CapsuleDirection2D direction, float angle,
                                 uint32_t layerMask, std::vector<Collider2D*>& results);

    // A box swept from origin; colliders it overlaps at the start are hit at distance 0.
    static RaycastHit2D BoxCast(Vector2 origin, Vector2 size, float angle, Vector2 direction,
                                float distance = Infinity, uint32_t layerMask = kDefaultRaycastLayers);
    static int BoxCastAll(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance,
                          uint32_t layerMask, std::vector<RaycastHit2D>& results);

    static Vector2 ClosestPoint(Vector2 position, const Collider2D& collider);

    // Triggers are found by queries unless this is switched off (per App).
    static bool queriesHitTriggers();
    static void setQueriesHitTriggers(bool on);
    // A cast starting inside a collider reports it at distance 0 unless this is switched off (per App).
    static bool queriesStartInColliders();
    static void setQueriesStartInColliders(bool on);

    // The current App's colliders and queries.
    static PhysicsScene2D& scene();
};

}  // namespace bw
