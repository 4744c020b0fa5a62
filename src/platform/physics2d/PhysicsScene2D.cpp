/*
 * Brings the physics world up to date just before a query and then searches it. Changes arrive two
 * ways: colliders report themselves through markChanged, and the App lists objects whose placement
 * changed, which markBelow turns into marks on the colliders at and below them. A query syncs only
 * the marked colliders on its layers and leaves the rest waiting. The colliders below a moved
 * object are cached in a hash table, which is dropped whenever a collider is added or removed or
 * the hierarchy is found to differ.
 */
#include "platform/physics2d/PhysicsScene2D.hpp"

#include <algorithm>

#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/physics2d/Collider2D.hpp"

namespace bw {

void PhysicsScene2D::add(const Collider2D* c) {
    app_ = &c->gameObject().app();
    // A cached list made earlier would lack this collider, and moving its parent would then not
    // mark it.
    forgetBelow();
    c->sceneSlot_ = colliders_.size();
    colliders_.push_back(c);
    markChanged(c);
}

void PhysicsScene2D::remove(const Collider2D* c) {
    forgetBelow();
    if (c->changed_) {
        // A pointer left here would be synced after the collider is gone. Its bit may stay in
        // changedLayers_; that costs at most one needless pass, which recomputes the bits.
        std::erase(changed_, c);
        c->changed_ = false;
    }
    size_t slot = c->sceneSlot_;
    if (slot >= colliders_.size() || colliders_[slot] != c) return;
    // The last collider fills the gap: removing slot 1 of 5 moves slot 4 into slot 1. Its
    // sceneSlot_ must follow, or its own removal would miss.
    colliders_[slot] = colliders_.back();
    colliders_[slot]->sceneSlot_ = slot;
    colliders_.pop_back();
}

// Every query starts here, and most find nothing moved and nothing waiting on their layers: that test stays in
// the query, the rest is out of line.
inline void PhysicsScene2D::syncFor(uint32_t layerMask) {
    // Placement changes count whatever the mask, because the layers of the colliders below a moved
    // object are unknown until they are marked.
    if (!(changedLayers_ & layerMask) && !(app_ && !app_->placementChanges().empty()) && App::currentOrNull()) return;
    syncPending(layerMask);
}

void PhysicsScene2D::syncPending(uint32_t layerMask) {
    if (App::currentOrNull()) {
        syncChanged(layerMask);
        return;
    }
    // With no current App the lists are not relied on: they are emptied and all colliders are
    // compared one by one.
    forgetChanged();
    for (const Collider2D* c : colliders_) c->sync(world_);
}

void PhysicsScene2D::syncAll() { syncFor(~0u); }

void PhysicsScene2D::markChanged(const Collider2D* c) {
    if (!c->changed_) {
        c->changed_ = true;
        changed_.push_back(c);
    }
    // Done even for a collider already listed, since its layer may have changed again since the
    // first mark.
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
    forgetBelow();  // parents may have changed unseen
}

void PhysicsScene2D::syncChanged(uint32_t layerMask) {
    // Moved objects come first, because marking their colliders can add the very layer bits tested
    // below.
    if (app_) {
        auto& moved = app_->placementChanges();
        for (GameObject* o : moved) {
            o->placementSeen();
            markBelow(*o);
        }
        moved.clear();
    }
    if (!(changedLayers_ & layerMask)) return;
    pushing_.clear();
    uint32_t waiting = 0;
    size_t kept = 0;
    // Splits the list in place. With mask 8, a collider with bits 8 is pushed and one with bits 32
    // is kept, leaving changedLayers_ at 32. The flag must be cleared on those pushed, or
    // markChanged would never list them again.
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

void PhysicsScene2D::markBelow(const GameObject& o) {
    if (!o.watchedBelow()) return;
    const Below* below = findBelow(&o);
    // A different parent means the object was moved in the hierarchy, so the ranges of its old and
    // new ancestors are wrong too and the whole cache goes.
    if (below && below->parent != o.parent()) {
        forgetBelow();
        below = nullptr;
    } else if (!below) {
        // Listed objects above it were listed without it: it has come from elsewhere since.
        for (const GameObject* p = o.parent(); p; p = p->parent())
            if (findBelow(p)) {
                forgetBelow();
                break;
            }
    }
    if (!below) below = &listBelow(o);
    const uint32_t end = below->first + below->count;
    for (uint32_t i = below->first; i < end; ++i) markChanged(belowColliders_[i]);
}

namespace {
size_t addressSlot(const GameObject* o, size_t mask) {
    // The lowest address bits barely vary between aligned objects, so they are dropped; the
    // multiplication spreads the others, and the upper half of the product picks the slot.
    const auto a = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(o));
    return static_cast<size_t>(((a >> 4) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
}  // namespace

const PhysicsScene2D::Below* PhysicsScene2D::findBelow(const GameObject* o) const {
    if (below_.empty()) return nullptr;
    const size_t mask = below_.size() - 1;
    for (size_t i = addressSlot(o, mask);; i = (i + 1) & mask) {
        const Below& b = below_[i];
        // A slot from an earlier generation counts as empty and ends the search. At most half the
        // slots are in use, so the loop always meets one.
        if (b.made != belowMade_) return nullptr;
        if (b.object == o) return &b;
    }
}

PhysicsScene2D::Below& PhysicsScene2D::slotFor(const GameObject* o) {
    // Grows before the table is over half full: 64 slots hold 32 objects, and the 33rd makes it
    // 128. Sizes stay powers of two, as the mask requires. Entries of the current generation are
    // inserted anew, which also restores the count.
    if ((belowListed_ + 1) * 2 > below_.size()) {
        std::vector<Below> old = std::move(below_);
        below_.assign(std::max<size_t>(64, old.size() * 2), Below{});
        belowListed_ = 0;
        for (const Below& b : old)
            if (b.made == belowMade_) slotFor(b.object) = b;
    }
    const size_t mask = below_.size() - 1;
    for (size_t i = addressSlot(o, mask);; i = (i + 1) & mask) {
        Below& b = below_[i];
        if (b.made != belowMade_) {
            b = Below{o, nullptr, 0, 0, belowMade_};
            ++belowListed_;
            return b;
        }
        if (b.object == o) return b;
    }
}

// Lists the colliders of `o` and of each watched object below it, each object's at one stretch.
const PhysicsScene2D::Below& PhysicsScene2D::listBelow(const GameObject& o) {
    const auto first = static_cast<uint32_t>(belowColliders_.size());
    for (auto& comp : o.components())
        if (const auto* c = componentAs<Collider2D>(comp.get()); c && c->scene_ == this) belowColliders_.push_back(c);
    for (auto& ch : o.children())
        if (ch->watchedBelow()) listBelow(*ch);
    // Taken only after the children, whose own entries may grow the table and invalidate a
    // reference. The range covers the whole subtree: 2 own colliders from index 10 and 3 in a
    // child give the child 12 and 3, this object 10 and 5.
    Below& below = slotFor(&o);
    below.parent = o.parent();
    below.first = first;
    below.count = static_cast<uint32_t>(belowColliders_.size()) - first;
    return below;
}

// Raising the generation empties the table without touching its slots, so dropping the cache stays
// cheap.
void PhysicsScene2D::forgetBelow() {
    belowColliders_.clear();
    belowListed_ = 0;
    if (++belowMade_ == 0) {  // wrapped: no slot may look valid
        for (Below& b : below_) b.made = 0;
        belowMade_ = 1;
    }
}

// ids_ is shared by the overlap queries, so it must be read out before the next one refills it.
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
    // The search must use the same mask as the sync, since colliders on other layers may still
    // have changes waiting.
    syncFor(layerMask);
    return world_.boxCast(origin, size, angle, direction, distance, layerMask);
}

int PhysicsScene2D::boxCastAll(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance,
                               uint32_t layerMask, std::vector<RaycastHit2D>& results) {
    syncFor(layerMask);
    return world_.boxCastAll(origin, size, angle, direction, distance, layerMask, results);
}

}  // namespace bw
