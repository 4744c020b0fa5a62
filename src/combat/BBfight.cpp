/*
 * Deals blows to whoever stands in a horizontal capsule. Action collects the colliders there into
 * found_, a buffer reused between calls, and either sends a hit for every collider whose entity is
 * not an ally, or lets nearTarget pick one entity and hits that. Both paths spare the caster's
 * team and deliver damage through Hits::send.
 */
#include "combat/BBfight.hpp"

#include <limits>

#include "combat/CharacterControl.hpp"
#include "combat/Entity.hpp"
#include "combat/Hits.hpp"
#include "core/RoomMode.hpp"
#include "core/LayerMasks.hpp"
#include "core/GameEnums.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/net/NetView.hpp"
#include "platform/physics2d/Collider2D.hpp"
#include "platform/physics2d/Physics2D.hpp"

namespace bw {

namespace {

using Layers::kEnemies;
using Layers::kSoldiers;

bool pveRoom(App& app) { return roomMode(app) == GameMode::PVE; }

// Without a caster nobody counts as an ally, so anyone the layer mask lets through can be hit.
bool allyOf(const Entity& e, const CharacterControl* caster) { return caster && e.TeamID() == caster->TeamID(); }

}  // namespace

void BBfight::Awake() { bindInstance(app(), *this, this); }

void BBfight::OnDestroy() { unbindInstance(app(), this); }

bool BBfight::Action(Vector2 point, Vector2 size, int16_t damage, bool allTargets, const std::string& NicknameOfOwnerHit,
                     uint8_t IDofAtack, bool isCritical, const CharacterControl* caster) {
    // In co-op a soldier's blows cannot reach the other soldiers.
    uint32_t mask = kSoldiers | kEnemies;
    // Searching backwards from position 0 tests only the start of the name: "Mob_7" gives 0 and
    // keeps both layers, while a name without the prefix gives npos.
    if (pveRoom(app()) && NicknameOfOwnerHit.rfind("Mob_", 0) != 0) mask = kEnemies;
    Physics2D::OverlapCapsuleAll(point, size, CapsuleDirection2D::Horizontal, 0, mask, found_);

    if (allTargets) {
        for (Collider2D* c : found_) {
            Entity* e = c ? c->gameObject().GetComponentInParent<Entity>() : nullptr;
            if (e && !allyOf(*e, caster)) Hits::send(*e, damage, NicknameOfOwnerHit, IDofAtack, isCritical);
        }
        return found_.size() > 1;
    }
    Entity* target = nearTarget({point.x, point.y, 0}, found_, caster);
    if (target) Hits::send(*target, damage, NicknameOfOwnerHit, IDofAtack, isCritical);
    return target != nullptr;
}

Entity* BBfight::nearTarget(Vector3 position, const std::vector<Collider2D*>& array, const CharacterControl* caster) {
    Entity* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (Collider2D* c : array) {
        Entity* e = c ? c->gameObject().GetComponentInParent<Entity>() : nullptr;
        if (!e || allyOf(*e, caster)) continue;
        float d = Vector3::Distance(position, e->transform().position());
        // Strictly less, so on a tie the earlier collider wins: distances 3, 1.5 and 1.5 pick the
        // second. If all are skipped, best stays null.
        if (d < bestDistance) {
            bestDistance = d;
            best = e;
        }
    }
    return best;
}

}  // namespace bw
