/*
 * Casts short rays from a point just ahead of the soldier and acts on what they meet: weapons to
 * pick up, service spots that restyle a HUD button, and trigger zones that work doors, deal damage
 * or move the tutorial on. SurroundingsProbes works out the starting point once and hands it to
 * the three probes. A pickup is either taken on the spot or kept in takeItem, which TakeItemClick
 * reads later.
 */
#include <string>

#include "combat/ArenaProp.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/Hits.hpp"
#include "combat/MatchHud.hpp"
#include "combat/MatchState.hpp"
#include "combat/Pickup.hpp"
#include "combat/PlayerData.hpp"
#include "combat/TutorialSteps.hpp"
#include "core/LayerMasks.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/physics2d/Physics2D.hpp"
#include "progression/GPGManager.hpp"

namespace bw {

namespace {

constexpr Vector2 kPickupRay{0.1f, -1};
constexpr float kPickupReach = 0.4f;
constexpr float kServiceReach = 0.35f;
constexpr float kTriggerReach = 0.01f;
constexpr int16_t kHealBelow = 260;
constexpr int16_t kHazardDamage = 777;

bool endsWith(const std::string& s, char c) { return !s.empty() && s.back() == c; }

}  // namespace

void CharacterControl::SurroundingsProbes() {
    Vector3 p = transform().position();
    Vector2 from{p.x + static_cast<float>(facingRightInt) * 0.3f, p.y + 0.5f};
    probePickups(from);
    probeServiceZones(from);
    probeTriggerZones(from);
}

void CharacterControl::probePickups(Vector2 from) {
    MatchHud* hud = MatchHud::inst();
    // The ray starts 0.5 above the soldier's origin and runs 0.4 almost straight down, so it ends
    // about 0.1 above that origin. Its slight lean is to the right whichever way the soldier
    // faces.
    RaycastHit2D hit = Physics2D::Raycast(from, kPickupRay, kPickupReach, Layers::kWeaponPickups);
    Pickup* item = hit ? Pickup::of(hit.gameObject) : nullptr;
    if (!item) {
        takeItem.reset();
        if (hud && hud->takeWeaponBtn) hud->takeWeaponBtn->SetActive(false);
        return;
    }
    if (plGun == 0 || item->pickupFromShop()) {
        takeAtOnce(*item);
        return;
    }
    takeItem = hit.gameObject;
    if (hud && hud->takeWeaponBtn) hud->takeWeaponBtn->SetActive(!isDead);
}

void CharacterControl::takeAtOnce(Pickup& item) {
    // Read before TakeWeapon, which can change plGun; only a weapon picked up bare-handed is
    // reported for tutorial step 3.
    bool unarmed = plGun == 0;
    TakeWeapon(item.pickupWeapon());
    item.TakingItem();
    if (unarmed && onTutorialMap() && matchTutorStep() == 3)
        if (TutorialSteps* t = TutorialSteps::inst()) t->OnTutorOk();
}

void CharacterControl::TakeItemClick() {
    Pickup* item = Pickup::of(takeItem.get());
    // The item may have been switched off since the probe stored it, so it is checked again here.
    if (!item || !takeItem->activeInHierarchy() || isDead) return;
    TakeWeapon(item->pickupWeapon());
    item->TakingItem();
    takeItem.reset();
    if (MatchHud* hud = MatchHud::inst(); hud && hud->takeWeaponBtn) hud->takeWeaponBtn->SetActive(false);
}

void CharacterControl::probeServiceZones(Vector2 from) {
    MatchHud* hud = MatchHud::inst();
    if (!hud) return;
    RaycastHit2D hit = Physics2D::Raycast(from, {0, 1}, kServiceReach, Layers::kServiceZones);
    uint8_t state = 1;
    // State 2 needs health below 260, so at exactly 260 the button stays in state 1; state 3 needs
    // a weapon in hand.
    if (hit && hit.gameObject->CompareTag("HealShop") && HP() < kHealBelow) {
        state = 2;
    } else if (hit && hit.gameObject->CompareTag("Eraser") && plGun != 0) {
        state = 3;
        hud->setObjectInView(hit.gameObject);
    }
    // Only a change restyles the button: its attention animation and the tutorial's freeze start once.
    if (hud->veryFuncBtnState() != state) hud->SetVeryFuncBtn(state);
}

void CharacterControl::probeTriggerZones(Vector2 from) {
    Physics2D::RaycastAll(from, {0, 1}, kTriggerReach, Layers::kTriggerZones, triggerHits_);
    for (const RaycastHit2D& hit : triggerHits_) {
        GameObject* zone = hit.gameObject;
        if (!zone) continue;
        if (zone->CompareTag("ObstaclePunk")) {
            if (ArenaProp* door = ArenaProp::of(zone)) door->OpenCloseObstacle();
        } else if (zone->CompareTag("DeadZone")) {
            // Without this a body lying in the zone would be struck again on each probe.
            if (isDead) continue;
            Hits::send(*this, kHazardDamage, "DeadZone", 2, true);
            GPGManager::GetTheAchiv(GPGManager::achivDontDoThis);
        } else if (zone->CompareTag("Tutorial")) {
            // The last character of the zone's name picks the step: a name ending in 3 gives step
            // 3, one ending in neither 1 nor 3 gives 0.
            int step = endsWith(zone->name, '1') ? 1 : endsWith(zone->name, '3') ? 3 : 0;
            if (TutorialSteps* t = TutorialSteps::inst()) t->TutorStep(step);
            zone->SetActive(false);
        }
    }
}

}  // namespace bw
