#include "platform/physics2d/PhysicsScene2D.hpp"

#include "platform/engine/App.hpp"
#include "platform/physics2d/Collider2D.hpp"

namespace bw {

void PhysicsScene2D::add(const Collider2D* c) {
    c->sceneSlot_ = colliders_.size();
    colliders_.push_back(c);
    dirty_ = true;
}

void PhysicsScene2D::remove(const Collider2D* c) {
    dirty_ = true;
    size_t slot = c->sceneSlot_;
    if (slot >= colliders_.size() || colliders_[slot] != c) return;
    colliders_[slot] = colliders_.back();
    colliders_[slot]->sceneSlot_ = slot;
    colliders_.pop_back();
}

void PhysicsScene2D::syncAll() {
    App* app = App::currentOrNull();
    if (app) {
        uint64_t epoch = app->changeEpoch();
        int64_t frame = app->time().frameCount;
        if (!dirty_ && epoch == syncedEpoch_ && frame == syncedFrame_) return;
        syncedEpoch_ = epoch;
        syncedFrame_ = frame;
    }
    dirty_ = false;
    for (const Collider2D* c : colliders_) c->sync(world_);
}

int PhysicsScene2D::toColliders(std::vector<Collider2D*>& results) {
    results.clear();
    for (ColliderId id : ids_) results.push_back(world_.collider(id));
    return static_cast<int>(results.size());
}

RaycastHit2D PhysicsScene2D::raycast(Vector2 origin, Vector2 direction, float distance, uint32_t layerMask) {
    syncAll();
    return world_.raycast(origin, direction, distance, layerMask);
}

int PhysicsScene2D::raycastAll(Vector2 origin, Vector2 direction, float distance, uint32_t layerMask,
                               std::vector<RaycastHit2D>& results) {
    syncAll();
    return world_.raycastAll(origin, direction, distance, layerMask, results);
}

RaycastHit2D PhysicsScene2D::linecast(Vector2 start, Vector2 end, uint32_t layerMask) {
    syncAll();
    return world_.linecast(start, end, layerMask);
}

int PhysicsScene2D::linecastAll(Vector2 start, Vector2 end, uint32_t layerMask, std::vector<RaycastHit2D>& results) {
    syncAll();
    return world_.linecastAll(start, end, layerMask, results);
}

int PhysicsScene2D::overlapPointAll(Vector2 point, uint32_t layerMask, std::vector<Collider2D*>& results) {
    syncAll();
    world_.overlapPointAll(point, layerMask, ids_);
    return toColliders(results);
}

int PhysicsScene2D::overlapCircleAll(Vector2 point, float radius, uint32_t layerMask,
                                     std::vector<Collider2D*>& results) {
    syncAll();
    world_.overlapCircleAll(point, radius, layerMask, ids_);
    return toColliders(results);
}

int PhysicsScene2D::overlapBoxAll(Vector2 point, Vector2 size, float angle, uint32_t layerMask,
                                  std::vector<Collider2D*>& results) {
    syncAll();
    world_.overlapBoxAll(point, size, angle, layerMask, ids_);
    return toColliders(results);
}

int PhysicsScene2D::overlapCapsuleAll(Vector2 point, Vector2 size, CapsuleDirection2D direction, float angle,
                                      uint32_t layerMask, std::vector<Collider2D*>& results) {
    syncAll();
    world_.overlapCapsuleAll(point, size, direction, angle, layerMask, ids_);
    return toColliders(results);
}

RaycastHit2D PhysicsScene2D::boxCast(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance,
                                     uint32_t layerMask) {
    syncAll();
    return world_.boxCast(origin, size, angle, direction, distance, layerMask);
}

int PhysicsScene2D::boxCastAll(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance,
                               uint32_t layerMask, std::vector<RaycastHit2D>& results) {
    syncAll();
    return world_.boxCastAll(origin, size, angle, direction, distance, layerMask, results);
}

}  // namespace bw
