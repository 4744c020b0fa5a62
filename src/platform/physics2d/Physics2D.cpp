/*
 * A static front that sends game code's queries to the scene of the current App. Casts and the
 * all-hits forms pass straight through, with the scene syncing moved colliders before it searches.
 * The single overlap forms run the matching all-hits query into a vector borrowed from the scene
 * and keep its first entry. ClosestPoint bypasses the scene and asks the collider itself.
 */
#include "platform/physics2d/Physics2D.hpp"

#include "platform/engine/App.hpp"
#include "platform/physics2d/Collider2D.hpp"
#include "platform/physics2d/PhysicsScene2D.hpp"

namespace bw {

namespace {
// Takes the vector by reference on purpose: callers fill it in the first argument, and whichever
// argument is evaluated first, the body sees the filled vector. The count guards front(), which is
// undefined on an empty vector.
Collider2D* firstOf(int count, const std::vector<Collider2D*>& found) { return count > 0 ? found.front() : nullptr; }
}  // namespace

// Looked up on each call and not kept, so once another App becomes current the next query uses
// that App's colliders and settings.
PhysicsScene2D& Physics2D::scene() { return App::current().state<PhysicsScene2D>(); }

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, uint32_t layerMask) {
    return scene().raycast(origin, direction, distance, layerMask);
}

int Physics2D::RaycastAll(Vector2 origin, Vector2 direction, float distance, uint32_t layerMask,
                          std::vector<RaycastHit2D>& results) {
    return scene().raycastAll(origin, direction, distance, layerMask, results);
}

RaycastHit2D Physics2D::Linecast(Vector2 start, Vector2 end, uint32_t layerMask) {
    return scene().linecast(start, end, layerMask);
}

int Physics2D::LinecastAll(Vector2 start, Vector2 end, uint32_t layerMask, std::vector<RaycastHit2D>& results) {
    return scene().linecastAll(start, end, layerMask, results);
}

// The whole list is gathered even though one collider is returned, so this saves no searching over
// OverlapPointAll. The scratch vector may be overwritten by the next single overlap query; the
// returned pointer is a copy and does not depend on it.
Collider2D* Physics2D::OverlapPoint(Vector2 point, uint32_t layerMask) {
    auto& s = scene();
    auto& found = s.scratch();
    return firstOf(s.overlapPointAll(point, layerMask, found), found);
}

int Physics2D::OverlapPointAll(Vector2 point, uint32_t layerMask, std::vector<Collider2D*>& results) {
    return scene().overlapPointAll(point, layerMask, results);
}

Collider2D* Physics2D::OverlapCircle(Vector2 point, float radius, uint32_t layerMask) {
    auto& s = scene();
    auto& found = s.scratch();
    return firstOf(s.overlapCircleAll(point, radius, layerMask, found), found);
}

int Physics2D::OverlapCircleAll(Vector2 point, float radius, uint32_t layerMask, std::vector<Collider2D*>& results) {
    return scene().overlapCircleAll(point, radius, layerMask, results);
}

Collider2D* Physics2D::OverlapBox(Vector2 point, Vector2 size, float angle, uint32_t layerMask) {
    auto& s = scene();
    auto& found = s.scratch();
    return firstOf(s.overlapBoxAll(point, size, angle, layerMask, found), found);
}

int Physics2D::OverlapBoxAll(Vector2 point, Vector2 size, float angle, uint32_t layerMask,
                             std::vector<Collider2D*>& results) {
    return scene().overlapBoxAll(point, size, angle, layerMask, results);
}

Collider2D* Physics2D::OverlapCapsule(Vector2 point, Vector2 size, CapsuleDirection2D direction, float angle,
                                      uint32_t layerMask) {
    auto& s = scene();
    auto& found = s.scratch();
    return firstOf(s.overlapCapsuleAll(point, size, direction, angle, layerMask, found), found);
}

int Physics2D::OverlapCapsuleAll(Vector2 point, Vector2 size, CapsuleDirection2D direction, float angle,
                                 uint32_t layerMask, std::vector<Collider2D*>& results) {
    return scene().overlapCapsuleAll(point, size, direction, angle, layerMask, results);
}

RaycastHit2D Physics2D::BoxCast(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance,
                                uint32_t layerMask) {
    return scene().boxCast(origin, size, angle, direction, distance, layerMask);
}

int Physics2D::BoxCastAll(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance,
                          uint32_t layerMask, std::vector<RaycastHit2D>& results) {
    return scene().boxCastAll(origin, size, angle, direction, distance, layerMask, results);
}

// No layer mask, trigger setting or enabled state applies here. A collider that cannot be
// registered gives back the position unchanged.
Vector2 Physics2D::ClosestPoint(Vector2 position, const Collider2D& collider) { return collider.ClosestPoint(position); }

bool Physics2D::queriesHitTriggers() { return scene().settings().queriesHitTriggers; }
void Physics2D::setQueriesHitTriggers(bool on) { scene().settings().queriesHitTriggers = on; }
bool Physics2D::queriesStartInColliders() { return scene().settings().queriesStartInColliders; }
void Physics2D::setQueriesStartInColliders(bool on) { scene().settings().queriesStartInColliders = on; }

}  // namespace bw
