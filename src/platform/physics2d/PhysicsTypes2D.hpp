#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/engine/Math.hpp"

namespace bw {

class Collider2D;
class GameObject;
class Transform;

// Index of a collider in a PhysicsWorld2D; reused after the collider is destroyed.
using ColliderId = int32_t;
inline constexpr ColliderId kNoCollider = -1;

// Every layer except layer 2 ("Ignore Raycast"), the default mask of the queries.
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

enum class ColliderType2D : uint8_t { Box, Circle, Capsule, Polygon };
enum class CapsuleDirection2D : uint8_t { Vertical = 0, Horizontal = 1 };

// The outline of a collider in its object's space, before the object's scale.
struct ColliderShape2D {
    ColliderType2D type = ColliderType2D::Box;
    Vector2 offset{};
    Vector2 size{1, 1};   // box and capsule
    float radius = 0.5f;  // circle
    CapsuleDirection2D direction = CapsuleDirection2D::Vertical;
    // Polygon: each path is one closed outline (convex or not); the collider is their union.
    std::vector<std::vector<Vector2>> paths;

    static ColliderShape2D Box(Vector2 size, Vector2 offset = {}) {
        ColliderShape2D s;
        s.type = ColliderType2D::Box;
        s.size = size;
        s.offset = offset;
        return s;
    }
    static ColliderShape2D Circle(float radius, Vector2 offset = {}) {
        ColliderShape2D s;
        s.type = ColliderType2D::Circle;
        s.radius = radius;
        s.offset = offset;
        return s;
    }
    static ColliderShape2D Capsule(Vector2 size, CapsuleDirection2D dir, Vector2 offset = {}) {
        ColliderShape2D s;
        s.type = ColliderType2D::Capsule;
        s.size = size;
        s.direction = dir;
        s.offset = offset;
        return s;
    }
    static ColliderShape2D Polygon(std::vector<std::vector<Vector2>> paths, Vector2 offset = {}) {
        ColliderShape2D s;
        s.type = ColliderType2D::Polygon;
        s.paths = std::move(paths);
        s.offset = offset;
        return s;
    }
};

// Where a collider's object stands: world position, rotation about z in degrees, world scale (x, y).
struct Pose2D {
    Vector2 position{};
    float rotation = 0;
    Vector2 scale{1, 1};
    bool operator==(const Pose2D&) const = default;
};

// A cast direction made unit once, for the many casts along it of a bullet's flight: casts along a heading find
// exactly what casts along the direction itself find, without a square root and two divisions each.
struct RayHeading2D {
    Vector2 direction{};  // as given
    Vector2 unit{};
    bool sweeps = false;  // finite and not zero: a cast of some length along it sweeps
    static RayHeading2D of(Vector2 direction);
};

// One hit of a ray, line or box cast. A query that hits nothing returns a hit whose colliderId is
// kNoCollider (false in a condition).
struct RaycastHit2D {
    Collider2D* collider = nullptr;
    GameObject* gameObject = nullptr;
    ColliderId colliderId = kNoCollider;
    Vector2 point{};     // where the cast touched the collider
    Vector2 normal{};    // surface normal there; minus the cast direction when the cast starts inside
    Vector2 centroid{};  // the cast shape's centre at the hit (the point itself for rays)
    float distance = 0;  // along the cast, from its start
    float fraction = 0;  // distance / the cast's length

    explicit operator bool() const { return colliderId != kNoCollider; }
    Transform* transform() const;
};

// Axis-aligned bounds, as colliders report them.
struct Bounds2D {
    Vector2 min{};
    Vector2 max{};
    Vector2 center() const { return (min + max) * 0.5f; }
    Vector2 size() const { return max - min; }
    Vector2 extents() const { return (max - min) * 0.5f; }
};

struct PhysicsSettings2D {
    bool queriesHitTriggers = true;
    // A cast that starts inside a collider reports it at distance 0.
    bool queriesStartInColliders = true;
};

}  // namespace bw
