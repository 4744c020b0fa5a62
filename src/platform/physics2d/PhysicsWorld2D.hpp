#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics2d/PhysicsTypes2D.hpp"

namespace bw {

// The collision world of one App: collider outlines in a broad phase of grid cells, and the queries the game asks.
// Knows nothing of objects or components: the owner pointers are only handed back in hits.
//
// Queries take a 32-bit layer mask (bit n = layer n). A collider is found only when it is enabled, its
// object is active, its layer bit is in the mask, and (unless queriesHitTriggers is off) whatever its
// trigger flag. Queries do not allocate once their buffers have grown; all-hits queries clear and fill the
// caller's vector and return the count.
class PhysicsWorld2D {
public:
    PhysicsWorld2D();
    ~PhysicsWorld2D();
    PhysicsWorld2D(const PhysicsWorld2D&) = delete;
    PhysicsWorld2D& operator=(const PhysicsWorld2D&) = delete;

    PhysicsSettings2D settings;

    // The shape's polygon paths that could not be used (no area, crossing themselves, non-finite points)
    // are left out; rejectedPaths counts them.
    ColliderId create(const ColliderShape2D& shape, const Pose2D& pose, int layer,
                      Collider2D* collider = nullptr, GameObject* object = nullptr, int* rejectedPaths = nullptr);
    void destroy(ColliderId id);
    bool valid(ColliderId id) const;
    size_t colliderCount() const;
    // Room for this many colliders without growing.
    void reserve(size_t colliders);

    // Returns the number of rejected polygon paths.
    int setShape(ColliderId id, const ColliderShape2D& shape);
    // Cheap when the pose is unchanged; a change of scale rebuilds the outline.
    void setPose(ColliderId id, const Pose2D& pose);
    void setLayer(ColliderId id, int layer);
    void setEnabled(ColliderId id, bool enabled);
    void setActive(ColliderId id, bool active);
    void setTrigger(ColliderId id, bool trigger);
    void setOwner(ColliderId id, Collider2D* collider, GameObject* object);

    const Pose2D& pose(ColliderId id) const;
    int layer(ColliderId id) const;
    bool enabled(ColliderId id) const;
    bool active(ColliderId id) const;
    bool trigger(ColliderId id) const;
    Collider2D* collider(ColliderId id) const;
    GameObject* object(ColliderId id) const;
    // Number of convex pieces the outline became (0: the collider has no area and is never hit).
    int pieceCount(ColliderId id) const;
    // World bounds of the outline (empty at the pose's position when it has no pieces).
    Bounds2D bounds(ColliderId id) const;

    // Rays: the direction need not be unit length; a distance below 0 counts as 0, an infinite one is capped
    // far beyond any arena.
    RaycastHit2D raycast(Vector2 origin, Vector2 direction, float distance, uint32_t layerMask);
    // Every collider the ray meets, nearest first (ties in collider order); one hit per collider.
    int raycastAll(Vector2 origin, Vector2 direction, float distance, uint32_t layerMask,
                   std::vector<RaycastHit2D>& results);
    // raycastAll along a heading: the same hits as along its direction.
    int raycastAll(Vector2 origin, const RayHeading2D& heading, float distance, uint32_t layerMask,
                   std::vector<RaycastHit2D>& results);
    RaycastHit2D linecast(Vector2 start, Vector2 end, uint32_t layerMask);
    int linecastAll(Vector2 start, Vector2 end, uint32_t layerMask, std::vector<RaycastHit2D>& results);

    // Overlaps list each collider once, in collider order. Touching counts as overlapping.
    int overlapPointAll(Vector2 point, uint32_t layerMask, std::vector<ColliderId>& results);
    int overlapCircleAll(Vector2 point, float radius, uint32_t layerMask, std::vector<ColliderId>& results);
    // size is the full width and height; angle in degrees.
    int overlapBoxAll(Vector2 point, Vector2 size, float angle, uint32_t layerMask,
                      std::vector<ColliderId>& results);
    int overlapCapsuleAll(Vector2 point, Vector2 size, CapsuleDirection2D direction, float angle,
                          uint32_t layerMask, std::vector<ColliderId>& results);

    // A box of `size` turned by `angle` degrees, swept from `origin` along `direction`. A collider the box
    // already overlaps at the start is hit at distance 0.
    RaycastHit2D boxCast(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance,
                         uint32_t layerMask);
    int boxCastAll(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance,
                   uint32_t layerMask, std::vector<RaycastHit2D>& results);

    // The point of the collider nearest to `point`; `point` itself when it lies inside. Works whether or
    // not the collider is enabled; a collider without pieces answers its pose's position.
    Vector2 closestPoint(ColliderId id, Vector2 point) const;
    bool overlapPoint(ColliderId id, Vector2 point) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bw
