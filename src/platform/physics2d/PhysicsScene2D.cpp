#include "platform/physics2d/PhysicsScene2D.hpp"

#include <algorithm>

#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/physics2d/Collider2D.hpp"

namespace bw {

void PhysicsScene2D::add(const Collider2D* c) {
    app_ = &c->gameObject().app();
    c->sceneSlot_ = colliders_.size();
    colliders_.push_back(c);
    markChanged(c);
}

void PhysicsScene2D::remove(const Collider2D* c) {
    if (c->changed_) {
        std::erase(changed_, c);
        c->changed_ = false;
    }
    size_t slot = c->sceneSlot_;
    if (slot >= colliders_.size() || colliders_[slot] != c) return;
    colliders_[slot] = colliders_.back();
    colliders_[slot]->sceneSlot_ = slot;
    colliders_.pop_back();
}

void PhysicsScene2D::syncAll() { syncFor(~0u); }

void PhysicsScene2D::syncFor(uint32_t layerMask) {
    if (App::currentOrNull()) {
        // Usually nothing moved and nothing waits on these layers.
        if ((changedLayers_ & layerMask) || (app_ && !app_->placementChanges().empty())) syncChanged(layerMask);
        return;
    }
    forgetChanged();
    for (const Collider2D* c : colliders_) c->sync(world_);
}

void PhysicsScene2D::markChanged(const Collider2D* c) {
    if (!c->changed_) {
        c->changed_ = true;
        changed_.push_back(c);
    }
    changedLayers_ |= c->layerBits();
}

void PhysicsScene2D::forgetChanged() {
    if (app_) {
        auto& moved = app_->placementChanges();
        for (GameObject* o : moved) o->placementSeen();
        moved.clear();
    }
    for (const Collider2D* c : changed_) c->changed_ = false;
    changed_.clear();
    changedLayers_ = 0;
}

void PhysicsScene2D::syncChanged(uint32_t layerMask) {
    if (app_) {
        auto& moved = app_->placementChanges();
        for (GameObject* o : moved) {
            o->placementSeen();
            collectColliders(*o);
        }
        moved.clear();
    }
    if (!(changedLayers_ & layerMask)) return;
    pushing_.clear();
    uint32_t waiting = 0;
    size_t kept = 0;
    for (const Collider2D* c : changed_) {
        uint32_t bits = c->layerBits();
        if (bits & layerMask) {
            pushing_.push_back(c);
            c->changed_ = false;
        } else {
            changed_[kept++] = c;
            waiting |= bits;
        }
    }
    changed_.resize(kept);
    changedLayers_ = waiting;
    // In the order of the full pass, as if every collider had been checked.
    std::sort(pushing_.begin(), pushing_.end(),
              [](const Collider2D* a, const Collider2D* b) { return a->sceneSlot_ < b->sceneSlot_; });
    for (const Collider2D* c : pushing_) c->sync(world_);
}

void PhysicsScene2D::collectColliders(const GameObject& o) {
    if (!o.watchedBelow()) return;
    for (auto& comp : o.components())
        if (const auto* c = componentAs<Collider2D>(comp.get()); c && c->scene_ == this) markChanged(c);
    for (auto& ch : o.children()) collectColliders(*ch);
}

int PhysicsScene2D::toColliders(std::vector<Collider2D*>& results) {
    results.clear();
    for (ColliderId id : ids_) results.push_back(world_.collider(id));
    return static_cast<int>(results.size());
}

RaycastHit2D PhysicsScene2D::raycast(Vector2 origin, Vector2 direction, float distance, uint32_t layerMask) {
    syncFor(layerMask);
    return world_.raycast(origin, direction, distance, layerMask);
}

int PhysicsScene2D::raycastAll(Vector2 origin, Vector2 direction, float distance, uint32_t layerMask,
                               std::vector<RaycastHit2D>& results) {
    syncFor(layerMask);
    return world_.raycastAll(origin, direction, distance, layerMask, results);
}

int PhysicsScene2D::raycastAll(Vector2 origin, const RayHeading2D& heading, float distance, uint32_t layerMask,
                               std::vector<RaycastHit2D>& results) {
    syncFor(layerMask);
    return world_.raycastAll(origin, heading, distance, layerMask, results);
}

RaycastHit2D PhysicsScene2D::linecast(Vector2 start, Vector2 end, uint32_t layerMask) {
    syncFor(layerMask);
    return world_.linecast(start, end, layerMask);
}

int PhysicsScene2D::linecastAll(Vector2 start, Vector2 end, uint32_t layerMask, std::vector<RaycastHit2D>& results) {
    syncFor(layerMask);
    return world_.linecastAll(start, end, layerMask, results);
}

int PhysicsScene2D::overlapPointAll(Vector2 point, uint32_t layerMask, std::vector<Collider2D*>& results) {
    syncFor(layerMask);
    world_.overlapPointAll(point, layerMask, ids_);
    return toColliders(results);
}

int PhysicsScene2D::overlapCircleAll(Vector2 point, float radius, uint32_t layerMask,
                                     std::vector<Collider2D*>& results) {
    syncFor(layerMask);
    world_.overlapCircleAll(point, radius, layerMask, ids_);
    return toColliders(results);
}

int PhysicsScene2D::overlapBoxAll(Vector2 point, Vector2 size, float angle, uint32_t layerMask,
                                  std::vector<Collider2D*>& results) {
    syncFor(layerMask);
    world_.overlapBoxAll(point, size, angle, layerMask, ids_);
    return toColliders(results);
}

int PhysicsScene2D::overlapCapsuleAll(Vector2 point, Vector2 size, CapsuleDirection2D direction, float angle,
                                      uint32_t layerMask, std::vector<Collider2D*>& results) {
    syncFor(layerMask);
    world_.overlapCapsuleAll(point, size, direction, angle, layerMask, ids_);
    return toColliders(results);
}

RaycastHit2D PhysicsScene2D::boxCast(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance,
                                     uint32_t layerMask) {
    syncFor(layerMask);
    return world_.boxCast(origin, size, angle, direction, distance, layerMask);
}

int PhysicsScene2D::boxCastAll(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance,
                               uint32_t layerMask, std::vector<RaycastHit2D>& results) {
    syncFor(layerMask);
    return world_.boxCastAll(origin, size, angle, direction, distance, layerMask, results);
}

}  // namespace bw
