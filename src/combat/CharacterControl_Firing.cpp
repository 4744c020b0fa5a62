/*
 * Turns the right stick of the local soldier into shots and punches and replays them on every copy
 * of the soldier. The frame step and the stick's release decide when to attack, and TryToAttack
 * settles the target and starts the shot or punch routine. That routine works out damage, critical
 * and direction once, on the attacker's device, then sends the results as remote calls, which play
 * the effects and launch the bullet. isAtack is the lock between them: a routine sets it, and no
 * new attack starts until it is cleared. A shot flies from the muzzle towards aimPoint, so the aim
 * must be refreshed before its direction is computed.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "combat/BBfight.hpp"
#include "combat/Bullet.hpp"
#include "combat/CameraAnimations.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/PlayerData.hpp"
#include "core/LayerMasks.hpp"
#include "core/NetMessages.hpp"
#include "core/GameData.hpp"
#include "core/GameEnums.hpp"
#include "core/Weapon.hpp"
#include "combat/MatchState.hpp"
#include "combat/TutorialSteps.hpp"
#include "platform/engine/Events.hpp"
#include "combat/MatchHud.hpp"
#include "combat/CombatEvents.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/ParticleSystem.hpp"
#include "platform/anim/SpriteRenderer.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetPlayer.hpp"
#include "platform/net/NetView.hpp"
#include "platform/physics2d/Collider2D.hpp"
#include "platform/physics2d/Physics2D.hpp"
#include "platform/ui/Joystick.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

namespace {

constexpr std::string_view kFireCall = Calls::Fire;
constexpr std::string_view kAttackCall = Calls::AtackOfPlayers_1;
constexpr std::string_view kHandHitCall = Calls::AtackOfPlayers_HandHit;

using Layers::kSoldiersAndEnemies;
// Passed as randomAtack, this value selects the blow's animation and sound; the shots and punches
// below pass 0.
constexpr int32_t kBlowAttack = 666;

constexpr int kBurstGun = 10;
constexpr int kSpinGun = 17;
constexpr int kNoShellGun = 12;
constexpr float kBurstGap = 0.088f;
// Each shot of weapon 17 adds this many seconds to its spin-up, which is taken off the wait for
// the next shot. The cap of 0.14 is reached with the 16th shot in a row, since 15 × 0.009 is still
// 0.135.
constexpr float kSpinStep = 0.009f;
constexpr float kSpinMax = 0.14f;
constexpr float kFastestSpin = 0.03f;
constexpr float kSpinDecay = 0.002f;

constexpr uint8_t kGauss = static_cast<uint8_t>(TypeBullet::Gauss);
constexpr uint8_t kGigaGauss = static_cast<uint8_t>(TypeBullet::GigaGauss);

constexpr int kRecoilLayer = 4;
constexpr int kFlashLayer = 5;

// Query buffers of the aiming code, kept per device so that aiming allocates nothing once warm.
struct AimScratch {
    std::vector<Collider2D*> colliders;
    std::vector<RaycastHit2D> hits;
};

// The tutorial's aiming exercise: how long the stick has been held out without firing.
struct TutorialAimWatch {
    float elapsed = 0;
};

constexpr int kAimingTutorStep = 5;
constexpr float kAimingExercise = 2.0f;

// The in-match tutorial at `step` on the tutorial map.
TutorialSteps* tutorialAt(int step) {
    MatchState* gm = MatchState::inst();
    TutorialSteps* tm = TutorialSteps::inst();
    // Null unless both the map and the step match, so callers can test for the step and fetch the
    // object in one expression.
    return gm && gm->mapId == -1 && tm && tm->tutorStep == step ? tm : nullptr;
}

int16_t scaled(int16_t damage, float factor) {
    // Rounds to the nearest whole number instead of cutting off: 21 × 1.9 = 39.9 becomes 40.
    return RoundToInt<int16_t>(static_cast<double>(static_cast<float>(damage) * factor));
}

// Which weapons the upgrades' damage bonus counts for: 1 ids up to 5, 2 ids below 9, 3 ids 9 to 11, 4 all.
bool bonusApplies(uint8_t kind, int gun) {
    // A kind outside 1 to 4 gives no bonus. Weapon 5 profits from kinds 1, 2 and 4, weapon 12 from
    // kind 4 alone.
    switch (kind) {
        case 1: return gun <= 5;
        case 2: return gun < 9;
        case 3: return gun >= 9 && gun <= 11;
        case 4: return true;
        default: return false;
    }
}

Animator* animatorOf(GameObject* o) { return o ? o->GetComponent<Animator>() : nullptr; }

// The name hits are credited to: the player data's nickname, or before it has one the owner's.
std::string nicknameOf(const CharacterControl& cc) {
    if (cc.playerData && !cc.playerData->nickname.empty()) return cc.playerData->nickname;
    NetPlayer* owner = cc.pView ? cc.pView->Owner() : nullptr;
    return owner ? owner->NickName() : std::string();
}

}  // namespace

void CharacterControl::bindFiringCalls() {
    // pView must already be set here. The handlers are the same methods that the attack code calls
    // directly when the soldier has no view.
    pView->registerCall(kFireCall, this, &CharacterControl::Fire);
    pView->registerCall(kAttackCall, this, &CharacterControl::AtackOfPlayers_1);
    pView->registerCall(kHandHitCall, this, &CharacterControl::AtackOfPlayers_HandHit);
}

void CharacterControl::deserializeFiring(const FieldReader& f) {
    BW_READ_FIELDS(f, gunPoints, gunShellPoints, FlashPos, punch1, punch1Size);
    std::vector<GameObject*> shells;
    if (f.read("BulletShellPS", shells)) {
        BulletShellPS.clear();
        // An entry without an emitter stays in the list as null, because the position is the
        // bullet kind minus 1 and skipping one would shift the kinds after it.
        for (GameObject* s : shells) BulletShellPS.push_back(s ? s->GetComponent<ParticleSystem>() : nullptr);
    }
    BW_READ_FIELDS(f, gunsFire, noAmmo, gun0Hit1, gun0Hit2, gun0MissHit1, gun0MissHit2, blowAClip, WeaponsShotsAS,
                   CharacterAS, BlowAnime);
}

GameObject* CharacterControl::weaponsPivot() const {
    size_t i = static_cast<size_t>(plChar) - 1;
    // Characters count from 1. A plChar of 0 would wrap to a huge index, hence the separate test.
    return plChar >= 1 && i < weaponPivots_.size() ? weaponPivots_[i] : nullptr;
}

CameraAnimations* CharacterControl::cameraAnime() const {
    GameObject* cam = mainCamera.get();
    // Null on remote copies, so another player's shot does not shake this device's camera.
    return cam && isLocal() ? CameraAnimations::of(*cam) : nullptr;
}

Vector3 CharacterControl::gunPoint() const {
    Vector2 offset{};
    // Bare hands, or a weapon without an entry, keep the zero offset and so give the pivot's own
    // position.
    if (plGun >= 1 && static_cast<size_t>(plGun) <= gunPoints.size()) offset = gunPoints[static_cast<size_t>(plGun) - 1];
    GameObject* w = weaponsPivot();
    return w ? w->transform().TransformPoint(offset) : transform().TransformPoint(offset);
}

// ---- decisions of the local soldier ----

void CharacterControl::FireDecision() {
    Joystick* r = joystickRight.get();
    if (!r) return;
    const bool advanced = advancedControl();
    // Runs before the interaction test so that letting go of the stick also resets the exercise's
    // timer.
    if (advanced) AimingExercise(*r);
    if (r->InInteraction()) {
        if (plGun > 0) AimPosition();
        // Advanced control fires once the stick is pushed beyond 0.9 of its travel, compared as
        // squares: (0.6, 0.7) gives 0.85 and fires, (0.6, 0.6) gives 0.72 and only aims. Simple
        // control fires while the finger rests in the dead zone and has not left it during this
        // touch; a drag out of it is aiming, and its shot comes on release.
        bool fire = advanced ? r->Direction().sqrMagnitude() > 0.81f
                             : r->PointerInDeadZone() && r->PointerAlwaysHasBeenInDeadZone();
        isAiming = fire;
        // Asked again on every such frame; isAtack is what spaces the shots.
        if (fire) TryToAttack();
        return;
    }
    isAiming = false;
    MatchHud* hud = MatchHud::inst();
    GameData* gd = GameData::inst();
    if (hud && gd && hud->Aim)
        if (auto* sr = hud->Aim->GetComponent<SpriteRenderer>()) sr->color = gd->aimStateIdle;
}

void CharacterControl::JoystickR_PointerUpped() {
    // A drag-and-release with simple control fires one aimed shot; the last input is still readable here.
    if (advancedControl()) return;
    Joystick* r = joystickRight.get();
    // A release inside the dead zone is no aimed drag, so it adds no shot.
    if (!r || r->PointerInDeadZone()) return;
    TryToAttack();
    if (TutorialSteps* tm = tutorialAt(kAimingTutorStep)) tm->OnTutorOk();
}

void CharacterControl::AimingExercise(const Joystick& r) {
    auto& watch = app().state<TutorialAimWatch>();
    TutorialSteps* tm = tutorialAt(kAimingTutorStep);
    // The band between the dead zone and 0.9 is where advanced control aims without firing.
    // Leaving it in either direction restarts the count from zero.
    bool aimingOnly = r.InInteraction() && !r.PointerInDeadZone() && r.Direction().sqrMagnitude() <= 0.81f;
    if (!tm || !aimingOnly) {
        watch.elapsed = 0;
        return;
    }
    watch.elapsed += Time::deltaTime();
    if (watch.elapsed > kAimingExercise) {
        watch.elapsed = 0;
        tm->OnTutorOk();
    }
}

void CharacterControl::TryToAttack() {
    if (isDead || timeFrozenForMe()) return;
    Joystick* r = joystickRight.get();
    if (!advancedControl() && r && r->PointerInDeadZone()) {
        // A target found earlier is kept until CheckTarget drops it, so the search runs only when
        // there is none.
        if (!target) {
            auto& scratch = app().state<AimScratch>();
            Vector3 p = transform().position();
            // The box is centred 0.7 ahead of the soldier. With a range of 8.5 it reaches 4.95
            // forward and 3.55 back, so an enemy close behind can be found too.
            Physics2D::OverlapBoxAll({p.x + static_cast<float>(facingRightInt) * 0.7f, p.y}, {autoAimRange, 3}, 0,
                                     kSoldiersAndEnemies, scratch.colliders);
            const int team = TeamID();
            Entity* best = nullptr;
            float bestDx = autoAimRange;
            for (Collider2D* c : scratch.colliders) {
                Entity* e = c ? c->gameObject().GetComponentInParent<Entity>() : nullptr;
                if (!e || e == this || e->isInInviz || e->TeamID() == team) continue;
                // Only the horizontal distance counts, and at equal distance the first one found
                // stays.
                float dx = std::fabs(e->transform().position().x - p.x);
                if (dx < bestDx) {
                    bestDx = dx;
                    best = e;
                }
            }
            target = best;
        }
        // Comes before the isAtack test, so the soldier keeps turning and aiming at its target
        // between two shots. It also checks again that a remembered target is alive and near.
        CheckTarget(target.get(), true);
    }
    if (isAtack) return;
    if (plGun > 0) {
        // This table is indexed by the weapon id itself, while gunPoints, gunsFire and gunsAnime
        // use the id minus 1.
        const Weapon* w = gunsData && static_cast<size_t>(plGun) < gunsData->size() ? &(*gunsData)[plGun] : nullptr;
        if (!w) return;
        bulletAtackInst = StartCoroutine(BulletAtack(w->bulletSpeed, w->fireRate, w->accuracy, w->damage, w->typeBullet));
    } else {
        handAtackInst = StartCoroutine(handAtack());
    }
}

void CharacterControl::CheckTarget(Entity* t, bool withAutoAim) {
    // Null or the soldier itself leaves the present target untouched.
    if (!t || t == this) return;
    GameObject* w = weaponsPivot();
    Vector3 from = w ? w->transform().position() : transform().position();
    Vector3 to = t->transform().position();
    float dx = to.x - from.x;
    // Aims above the target's origin, less so for a small body.
    float dy = to.y - from.y + (t->SmallBody() ? 0.1f : 0.35f);
    // Half the range to either side: with 8.5 the target must be less than 4.25 away along x,
    // measured from the weapon pivot.
    if (std::fabs(dx) < autoAimRange * 0.5f && !t->isDead) {
        target = t;
        if (!withAutoAim) return;
        // Taking the absolute dx makes the angle relative to the facing, which keeps it within -90
        // to 90 on both sides. A target 2 away and 1 higher gives 26.57, stored as 26.
        verticalStick = static_cast<int16_t>(std::trunc(std::atan2(dy, std::fabs(dx)) * Mathf::Rad2Deg));
        // Within 0.5 of the soldier the facing is left alone, so a target almost straight above or
        // below does not make it turn back and forth.
        if (dx > 0.5f && !facingRight) Flip(true, true);
        if (dx < -0.5f && facingRight) Flip(false, true);
    } else {
        // Forgetting a dead or distant target lets the next TryToAttack search for another.
        target = nullptr;
    }
}

void CharacterControl::AimPosition() {
    GameObject* w = weaponsPivot();
    float angle = Mathf::Repeat(w ? w->transform().localRotationZ() : verticalStickLerped, 360.0f);
    // The pivot's angle is local to a body that mirrors with its facing, so facing left negates
    // it. At 30 degrees facing left, rotation is -30 and right is (0.87, -0.5); the facing factor
    // below turns that into (-0.87, 0.5), up and to the left.
    float rotation = angle * static_cast<float>(facingRightInt);
    float rad = rotation * Mathf::Deg2Rad;
    Vector2 right{std::cos(rad), std::sin(rad)};
    Vector3 muzzle = gunPoint();
    // Set before the check for the marker, because BulletAtack takes its direction from this point
    // even without an interface.
    aimPoint = Vector2{muzzle.x, muzzle.y} + right * (aimPosModificator * static_cast<float>(facingRightInt));
    MatchHud* hud = MatchHud::inst();
    if (!hud || !hud->Aim) return;
    Transform& t = hud->Aim->transform();
    t.setRotationZ(rotation);
    t.setPosition({aimPoint.x, aimPoint.y, t.position().z});
    t.setLocalScale({static_cast<float>(facingRightInt), 1, 0});
}

void CharacterControl::AimMarkerColour() {
    Joystick* r = joystickRight.get();
    if (!r || r->PointerInDeadZone() || plGun <= 0) return;
    MatchHud* hud = MatchHud::inst();
    GameData* gd = GameData::inst();
    SpriteRenderer* marker = hud && hud->Aim ? hud->Aim->GetComponent<SpriteRenderer>() : nullptr;
    if (!marker || !gd) return;
    Vector3 g = gunPoint();
    Vector2 dir = (aimPoint - Vector2{g.x, g.y}).normalized();
    // With the aim point on the muzzle there is no direction to cast along.
    if (dir == Vector2{}) return;
    auto& scratch = app().state<AimScratch>();
    // Starts 0.5 behind the muzzle so that an enemy touching the barrel is still met. With a
    // modificator of 0.8 the ray is 4.8 long and ends 4.3 in front of the muzzle.
    Physics2D::RaycastAll(Vector2{g.x, g.y} - dir * 0.5f, dir, aimPosModificator + 4, kSoldiersAndEnemies, scratch.hits);
    const int team = TeamID();
    bool enemy = false;
    for (const RaycastHit2D& h : scratch.hits) {
        Entity* e = h.gameObject ? h.gameObject->GetComponentInParent<Entity>() : nullptr;
        // The team test also skips the shooter's own colliders.
        if (e && e->TeamID() != team) {
            enemy = true;
            break;
        }
    }
    const Color& to = enemy ? gd->aimStateFIRE : gd->aimStateIdle;
    // The colour switches at once while the alpha climbs: from 0 it takes 0.2 s with an enemy in
    // the line and about 0.67 s without.
    float alpha = std::min(marker->color.a + Time::deltaTime() * (enemy ? 5.0f : 1.5f), 1.0f);
    marker->color = {to.r, to.g, to.b, alpha};
}

// ---- the shot ----

Routine CharacterControl::BulletAtack(uint8_t bulletSpeed, float fireRate, float accuracy, int16_t bulletDamage,
                                      uint8_t typeBullet) {
    // Asked first, so that a reload it starts is noticed by the next test. Leaving there happens
    // before isAtack is set, so a refused shot does not hold the lock.
    AskForReloadWeapon();
    if (!hasAmmo() || isReloading) co_return;

    Joystick* r = joystickRight.get();
    if (r) {
        // The facing and the pivot are brought to the stick before AimPosition, which reads both;
        // otherwise the shot would follow an older aim. A vertical value of 0.5 sets the pivot to
        // 45 degrees.
        if (r->Horizontal() < -0.33f) Flip(false, true);
        else if (r->Horizontal() > 0.33f) Flip(true, true);
        if (!r->PointerInDeadZone())
            if (GameObject* w = weaponsPivot()) w->transform().setLocalRotationZ(r->Vertical() * 90.0f);
    }
    AimPosition();

    isAtack = true;
    // A fireRate of 0.65 gives 0.5 s between shots.
    const float interval = fireRate / 1.3f;
    // The hold on turning is restarted by each shot and outlasts the interval by 0.2 s, so it does
    // not lapse during steady fire.
    StopCoroutine(delayForFlip);
    delayForFlip = StartCoroutine(DelayForFlip(std::max(interval + 0.2f, 0.4f)));

    if (pView) pView->RPC(kAttackCall, RpcTarget::All, int32_t{0}, false, true);
    else AtackOfPlayers_1(0, false, true);

    // A reserve of -1 means that ammunition is not counted, and the magazine stays as it is.
    if (activeMaxAmmo() != -1) --activeAmmo();
    raiseEvent(AmmoChanged{this});
    if (plGun == 1) --SaveSystem::sv().folderAmmo;
    GoMayBeReload();

    int16_t damage = bulletDamage;
    bool critical = false;
    // Gauss bullets are never critical. A shot from invisibility always is, at 1.9 times the
    // damage; otherwise a random draw or the magazine's last round gives 1.5 times. The last round
    // shows as 0 because the magazine was reduced above. Base damage 30 becomes 57 or 45.
    if (typeBullet != kGauss) {
        if (isInInviz) {
            critical = true;
            damage = scaled(damage, 1.9f);
        } else if (app().random().Range(0, 10) == 0 || activeAmmo() == 0) {
            critical = true;
            damage = scaled(damage, 1.5f);
        }
    }

    // The spread shifts only the height from which the direction is measured; the bullet still
    // starts at the true muzzle. With the aim point 0.8 away, a shift of 0.08 tilts the shot by
    // about 5.7 degrees, and a farther aim point makes the same shift matter less.
    float spread = app().random().Range(-accuracy, accuracy);
    Vector3 muzzle = gunPoint();
    Vector2 direction = (aimPoint - Vector2{muzzle.x, muzzle.y + spread}).normalized();

    // addDamage is a percentage on top of the critical result: 30 raised to 45, with a bonus of
    // 20, ends at 54.
    if (playerData && bonusApplies(playerData->addDamageWithTypeGuns, plGun))
        damage = RoundToInt<int16_t>(static_cast<double>(static_cast<float>(damage) / 100.0f * playerData->addDamage +
                                                         static_cast<float>(damage)));

    if (pView) {
        pView->RPC(kFireCall, RpcTarget::All, muzzle, direction.x, direction.y, damage, facingRight, critical);
    } else {
        NetMessageInfo info;
        // Stamped with the present time so that Fire computes practically no lag for a shot that
        // did not travel.
        info.SentServerTime = NetClient::of(app()).Time();
        Fire(muzzle, direction.x, direction.y, damage, facingRight, critical, info);
    }

    if (plGun == kSpinGun) {
        multiple17GunAtack = std::min(multiple17GunAtack + kSpinStep, kSpinMax);
        StopCoroutine(clampingCor);
        clampingCor = StartCoroutine(Clamping());
        // The spin-up shortens the wait down to a floor of 0.03 s. With an interval of 0.15 the
        // first shot waits 0.141 s, and at full spin 0.01 is raised to 0.03.
        co_await WaitForSeconds{std::max(interval - multiple17GunAtack, kFastestSpin)};
    } else if (plGun == kBurstGun) {
        // The follow-ups of a burst are started with no interval and end right after their shot.
        if (fireRate == 0) co_return;
        // The second and third shots carry two and three times the base damage, so 20 gives 20, 40
        // and 60 before criticals and bonus. They return without clearing isAtack, which stays
        // with the outer call until the whole burst is over.
        if (hasAmmo()) {
            co_await WaitForSeconds{kBurstGap};
            co_await BulletAtack(bulletSpeed, 0, accuracy, static_cast<int16_t>(bulletDamage * 2), typeBullet);
            if (hasAmmo()) {
                co_await WaitForSeconds{kBurstGap};
                co_await BulletAtack(bulletSpeed, 0, accuracy, static_cast<int16_t>(bulletDamage * 3), typeBullet);
            }
        }
        // The two gaps count towards the interval: 0.5 s splits into 0.088, 0.088 and 0.324.
        co_await WaitForSeconds{interval - 2 * kBurstGap};
    } else {
        co_await WaitForSeconds{interval};
    }
    isAtack = false;
    AskForReloadWeapon();
}

Routine CharacterControl::DelayForFlip(float delay) {
    // The hold begins at the next fixed step, after the turn that BulletAtack asks for. If a new
    // shot stops this routine midway, isCanFlip stays false until the replacement sets it back.
    co_await WaitForFixedUpdate{};
    isCanFlip = false;
    co_await WaitForSeconds{delay};
    isCanFlip = true;
}

Routine CharacterControl::Clamping() {
    // An attack still under way at either check means firing goes on, and the spin-up is kept.
    // Otherwise it drains by 0.002 per fixed step, about 70 steps from the full 0.14.
    co_await WaitForSeconds{0.21f};
    if (isAtack) co_return;
    co_await WaitForSeconds{0.03f};
    if (isAtack) co_return;
    while (!isAtack && multiple17GunAtack > 0) {
        multiple17GunAtack -= kSpinDecay;
        co_await WaitForFixedUpdate{};
    }
}

void CharacterControl::Fire(Vector3 position, float directionX, float directionY, int16_t bulletDamage,
                            bool facingRightAtShot, bool isCritical, const NetMessageInfo& info) {
    // The call may find this copy's object switched off, so it is switched on before anything is
    // launched or played.
    gameObject().SetActive(true);
    // The values come from a message: a position out of reach, a value that is not finite or a
    // zero direction would give a bullet no usable course.
    if (!netPositionOk(position.x, position.y) || !std::isfinite(directionX) || !std::isfinite(directionY) ||
        (directionX == 0 && directionY == 0)) {
        Log::Warning("CharacterControl '{}': a shot from ({}, {}) towards ({}, {}) was dropped: outside the world "
                     "(reach {}) or without a direction",
                     gameObject().name, position.x, position.y, directionX, directionY, kNetPositionReach);
        return;
    }
    // The age of the shot in seconds by the server clock: sent at 100.00 and handled at 100.08
    // gives 0.08. The absolute value covers a local clock that runs slightly behind the sender's.
    float lag = static_cast<float>(std::fabs(NetClient::of(app()).Time() - info.SentServerTime));
    // Bullet kind and speed come from the weapon this copy holds, while damage, direction and
    // critical come from the message.
    const Weapon* w = gunsData && plGun >= 0 && static_cast<size_t>(plGun) < gunsData->size() ? &(*gunsData)[plGun] : nullptr;
    if (!w) {
        Log::Warning("CharacterControl '{}': weapon {} unknown; the shot was dropped", gameObject().name, plGun);
        return;
    }
    Bullet::Shot shot{&gameObject(), {position.x, position.y, 0}, {directionX, directionY, 0}, w->typeBullet,
                      bulletDamage, static_cast<float>(w->bulletSpeed), facingRightAtShot, isCritical,
                      nicknameOf(*this), TeamID(), lag};
    if (!Bullet::Launch(app(), shot, FlashPos.get())) return;

    const uint8_t kind = w->typeBullet;
    // Both gauss kinds and weapon 12 eject no shell. For the rest, the kind minus 1 picks the
    // emitter, so 0 must be turned away before the subtraction.
    if (kind == kGauss || kind == kGigaGauss) return;
    if (plGun == kNoShellGun || kind < 1 || kind > BulletShellPS.size()) return;
    ParticleSystem* shell = BulletShellPS[kind - 1u];
    if (!shell) return;
    Vector2 at{};
    if (static_cast<size_t>(plGun) <= gunShellPoints.size() && plGun >= 1) at = gunShellPoints[static_cast<size_t>(plGun) - 1];
    GameObject* pivot = weaponsPivot();
    shell->transform().setPosition(pivot ? pivot->transform().TransformPoint(at) : transform().TransformPoint(at));
    shell->Play();
}

void CharacterControl::AtackOfPlayers_1(int32_t randomAtack, bool LHand, bool atackIsDoneNow) {
    gameObject().SetActive(true);
    if (plChar == 1) {
        // Any attack of the invisible character shows it again, and its skill is ready a second later.
        StartCoroutine(ReloadSkill(1, 1, false));
        if (GameObject* body = currentBody())
            if (auto* sr = body->GetComponent<SpriteRenderer>()) sr->color = Color::white();
    }
    const Weapon* w = gunsData && plGun > 0 && static_cast<size_t>(plGun) < gunsData->size() ? &(*gunsData)[plGun] : nullptr;
    // Without a known weapon the kind falls back to 1, which leaves the shot pitch at its normal
    // level.
    const uint8_t kind = w ? w->typeBullet : 1;
    Animator* gunAnime = nullptr;
    if (playerData && plGun >= 1 && static_cast<size_t>(plGun) <= playerData->gunsAnime.size())
        gunAnime = playerData->gunsAnime[static_cast<size_t>(plGun) - 1];

    // True for a real shot, punch or blow; false is a pull on an empty weapon, which gets only the
    // click.
    if (atackIsDoneNow) {
        if (randomAtack == kBlowAttack) {
            if (Animator* a = BlowAnime.get()) a->PlayFromStart("Blow", 0);
        } else if (plGun > 0) {
            // The gun and the camera go back to idle now, and shotEffects starts the shot clips at
            // the end of the frame, so a quick second shot does not begin inside the clip of the
            // first.
            if (gunAnime) gunAnime->Play("idle", 0);
            if (CameraAnimations* cam = cameraAnime()) {
                cam->Play("idle", kRecoilLayer);
                cam->Play("idle", kFlashLayer);
            }
            StartCoroutine(shotEffects(plGun, kind));
        } else if (playerData) {
            // The left hand plays atack2 on gun01, the right hand atack1 on gun02.
            if (LHand) {
                if (Animator* a = animatorOf(playerData->gun01)) a->PlayFromStart("atack2", 0);
            } else if (Animator* a = animatorOf(playerData->gun02)) {
                a->PlayFromStart("atack1", 0);
            }
        }
    }

    Random& rnd = app().random();
    float weaponPitch = rnd.Range(0.965f, 1.035f) - (kind == kGigaGauss ? 0.05f : 0.0f);
    float bodyPitch = rnd.Range(0.965f, 1.035f);
    if (AudioSource* s = WeaponsShotsAS.get()) s->pitch = weaponPitch;
    if (AudioSource* s = CharacterAS.get()) s->pitch = bodyPitch;
    if (randomAtack == kBlowAttack) {
        StartCoroutine(blowSound());
        return;
    }
    // Bare hands make no sound here; the punch is heard from AtackOfPlayers_HandHit, once it is
    // known whether it landed.
    if (plGun <= 0) return;
    AudioSource* shots = WeaponsShotsAS.get();
    if (atackIsDoneNow) {
        if (shots && static_cast<size_t>(plGun) <= gunsFire.size()) shots->PlayOneShot(gunsFire[static_cast<size_t>(plGun) - 1]);
        return;
    }
    if (shots) shots->PlayOneShot(noAmmo);
    if ((plGun == 3 || plGun == 4) && gunAnime) gunAnime->PlayFromStart("NoAmmo", 0);
}

// Weapon and kind are handed over as values, so a weapon change before the end of the frame does
// not alter the clips of this shot. Weapon 10 with kind 2 plays Recoil10 and 2Flashing.
Routine CharacterControl::shotEffects(int gun, uint8_t kind) {
    co_await WaitForEndOfFrame{};
    if (CameraAnimations* cam = cameraAnime()) {
        cam->Play("Recoil" + std::to_string(gun), kRecoilLayer);
        cam->Play(std::to_string(kind) + "Flashing", kFlashLayer);
    }
    if (!playerData || gun < 1 || static_cast<size_t>(gun) > playerData->gunsAnime.size()) co_return;
    Animator* a = playerData->gunsAnime[static_cast<size_t>(gun) - 1];
    if (!a) co_return;
    const char* state = "Fire";
    if (gun == kSpinGun) {
        // The fire clip follows the spin-up: in an unbroken run, Fire 1 begins when the eighth
        // shot brings it to 0.072, and Fire 2 at the cap.
        if (multiple17GunAtack >= kSpinMax) state = "Fire 2";
        else if (multiple17GunAtack > 0.07f) state = "Fire 1";
    }
    a->PlayFromStart(state, 0);
}

Routine CharacterControl::blowSound() {
    // The sound comes a third of a second into the blow's animation, with the pitch
    // AtackOfPlayers_1 has already set.
    co_await WaitForSeconds{0.33f};
    if (AudioSource* s = CharacterAS.get()) s->PlayOneShot(blowAClip);
}

// ---- the punch ----

Routine CharacterControl::handAtack() {
    isAtack = true;
    int16_t damage = 40;
    bool critical = false;
    Random& rnd = app().random();
    // Punch damage is fixed: 80 from invisibility, 68 on a lucky draw, 40 otherwise.
    if (isInInviz) {
        damage = 80;
        critical = true;
    } else if (rnd.Range(0, 8) == 0) {
        damage = 68;
        critical = true;
    }
    bool left = rnd.Range(0, 2) == 1;
    if (pView) pView->RPC(kAttackCall, RpcTarget::All, int32_t{0}, left, true);
    else AtackOfPlayers_1(0, left, true);
    if (CameraAnimations* cam = cameraAnime()) {
        cam->Play("idle", kRecoilLayer);
        cam->Play("HandRecoil", kRecoilLayer);
    }

    // The fist needs time to arrive. The position is read after this wait, so the punch lands
    // where the soldier stands by then. The owner of a time freeze waits half as long.
    co_await WaitForSeconds{OwnerOfFreeze ? 0.08f : 0.16f};

    Vector3 at = punch1 ? punch1->transform().position() : transform().position();
    BBfight* fight = BBfight::inst();
    if (!fight) Log::Warning("CharacterControl: the arena has no BBfight; the punch hits nothing");
    const std::string nickname = nicknameOf(*this);
    // The area is a little smaller than the configured size: 1.0 by 0.7 becomes about 0.83 by
    // 0.58. The hit is decided here and the outcome sent on, so the other copies need no test of
    // their own for the sound.
    atackIsDone = fight && fight->Action({at.x, at.y}, punch1Size / 1.2f, damage, false, nickname, 0, critical, this);
    if (pView) pView->RPC(kHandHitCall, RpcTarget::All, atackIsDone);
    else AtackOfPlayers_HandHit(atackIsDone);

    // Together with the first wait, the lock lasts about 0.51 s, or 0.08 s for the owner of a
    // freeze.
    co_await WaitForSeconds{OwnerOfFreeze ? 0.0f : 0.35f};
    isAtack = false;
}

void CharacterControl::AtackOfPlayers_HandHit(bool hit) {
    gameObject().SetActive(true);
    // Pitch and variant are drawn on each device, so peers may hear different sounds for the same
    // punch; only whether it hit is shared.
    Random& rnd = app().random();
    float pitch = rnd.Range(0.965f, 1.035f);
    bool first = rnd.Range(0, 2) == 0;
    AudioSource* s = WeaponsShotsAS.get();
    if (!s) return;
    s->pitch = pitch;
    if (hit) s->PlayOneShot(first ? gun0Hit1 : gun0Hit2);
    else s->PlayOneShot(first ? gun0MissHit1 : gun0MissHit2);
}

}  // namespace bw
