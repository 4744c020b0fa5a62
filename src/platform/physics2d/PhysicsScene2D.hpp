#pragma once
#include <cstdint>
#include <vector>

#include "platform/physics2d/PhysicsTypes2D.hpp"
#include "platform/physics2d/PhysicsWorld2D.hpp"

namespace bw {

class App;
class GameObject;

// The colliders of one App and the queries over them (one per App, reached through App::state). Before
// each query the colliders push what changed on their objects since the last one (position, rotation, scale,
// layer, activity, trigger flag, outline), so game code may move objects freely between queries. A query
// pushes only the colliders that changed (those at or below the objects the App reports as moved, changed
// parent, activity, layer or enabled state, and new or reshaped ones) and, of those, only the ones on the layers
// it asks for: the rest wait for a query that can meet them. Outside any App's scope a query checks every
// collider. Results never depend on the order in which the world took the changes (hits are sorted by distance
// and collider, overlaps by collider).
//
// All-hits queries clear and fill the caller's vector and return the count; keep the vector to reuse it.
class PhysicsScene2D {
public:
    // The colliders of a full arena (walls, pickups, fighters, zones): a weapon shown for the first time late in a
    // match adds its collider without the lists growing mid-fight.
    static constexpr size_t kArenaColliders = 256;
    PhysicsScene2D() { colliders_.reserve(kArenaColliders); world_.reserve(kArenaColliders); }
    PhysicsScene2D(const PhysicsScene2D&) = delete;
    PhysicsScene2D& operator=(const PhysicsScene2D&) = delete;

    PhysicsWorld2D& world() { return world_; }
    PhysicsSettings2D& settings() { return world_.settings; }
    size_t colliderCount() const { return colliders_.size(); }

    // Brings every registered collider up to date; the queries below call it themselves.
    void syncAll();

    RaycastHit2D raycast(Vector2 origin, Vector2 direction, float distance, uint32_t layerMask);
    int raycastAll(Vector2 origin, Vector2 direction, float distance, uint32_t layerMask,
                   std::vector<RaycastHit2D>& results);
    int raycastAll(Vector2 origin, const RayHeading2D& heading, float distance, uint32_t layerMask,
                   std::vector<RaycastHit2D>& results);
    RaycastHit2D linecast(Vector2 start, Vector2 end, uint32_t layerMask);
    int linecastAll(Vector2 start, Vector2 end, uint32_t layerMask, std::vector<RaycastHit2D>& results);
    int overlapPointAll(Vector2 point, uint32_t layerMask, std::vector<Collider2D*>& results);
    int overlapCircleAll(Vector2 point, float radius, uint32_t layerMask, std::vector<Collider2D*>& results);
    int overlapBoxAll(Vector2 point, Vector2 size, float angle, uint32_t layerMask, std::vector<Collider2D*>& results);
    int overlapCapsuleAll(Vector2 point, Vector2 size, CapsuleDirection2D direction, float angle, uint32_t layerMask,
                          std::vector<Collider2D*>& results);
    RaycastHit2D boxCast(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance,
                         uint32_t layerMask);
    int boxCastAll(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance, uint32_t layerMask,
                   std::vector<RaycastHit2D>& results);

    // A buffer for the single-answer overlap forms.
    std::vector<Collider2D*>& scratch() { return scratch_; }

private:
    friend class Collider2D;
    void add(const Collider2D* c);
    void remove(const Collider2D* c);
    int toColliders(std::vector<Collider2D*>& results);
    void syncFor(uint32_t layerMask);
    void syncPending(uint32_t layerMask);
    void syncChanged(uint32_t layerMask);
    void markBelow(const GameObject& o);
    void markChanged(const Collider2D* c);
    void forgetChanged();

    // The colliders at or below a watched object, found by walking its children once (most of them hold no
    // collider) and kept until a collider comes or goes or a watched object turns out to have changed parent:
    // the objects reported as moved are mostly the same few every frame.
    struct Below {
        const GameObject* object = nullptr;
        const GameObject* parent = nullptr;  // when the list was made
        uint32_t first = 0, count = 0;       // in belowColliders_
        uint32_t made = 0;                   // valid while equal to belowMade_
    };
    const Below* findBelow(const GameObject* o) const;
    const Below& listBelow(const GameObject& o);
    Below& slotFor(const GameObject* o);
    void forgetBelow();

    PhysicsWorld2D world_;
    App* app_ = nullptr;  // of the colliders
    std::vector<const Collider2D*> colliders_;
    // Changed since they were last pushed, and the layers they are on in the world or on their object now.
    std::vector<const Collider2D*> changed_;
    uint32_t changedLayers_ = 0;
    std::vector<const Collider2D*> pushing_;  // reused by syncChanged
    std::vector<Below> below_;  // open addressing by object address; a power of two long
    std::vector<const Collider2D*> belowColliders_;
    uint32_t belowMade_ = 1;
    uint32_t belowListed_ = 0;
    std::vector<ColliderId> ids_;  // reused by the overlap queries
    std::vector<Collider2D*> scratch_;
};

}  // namespace bw
