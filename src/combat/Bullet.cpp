#include "combat/Bullet.hpp"

#include "combat/ArenaProp.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "combat/ArenaProp.hpp"
#include "combat/CyclicSpace.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/Entity.hpp"
#include "combat/Hits.hpp"
#include "combat/TargetAI.hpp"
#include "combat/TutorialSteps.hpp"
#include "core/RoomMode.hpp"
#include "core/LayerMasks.hpp"
#include "core/GameData.hpp"
#include "core/GameEnums.hpp"
#include "core/NetMessages.hpp"
#include "combat/MatchState.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/SpriteRenderer.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/ObjectPool.hpp"
#include "platform/engine/Recycler.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/engine/Time.hpp"
#include "platform/engine/Tweens.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetRoom.hpp"
#include "platform/net/NetView.hpp"
#include "platform/physics2d/Physics2D.hpp"
#include "platform/physics2d/PhysicsScene2D.hpp"
#include "platform/ui/Joystick.hpp"
#include "progression/GPGManager.hpp"
#include "progression/QuestHooks.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

namespace {

using Layers::kBulletObstacles;
using Layers::kCriticalZones;
using Layers::kEnemies;
using Layers::kSoldiers;

constexpr float kSparkLife = 0.5f;
constexpr int kShadowStrikeQuest = 2;  // the daily quest of a critical hit with the invisible character
constexpr int kManyTargets = 9;       // hits of one bullet that earn the achievement
constexpr int kShootingTutorStep = 4;

constexpr uint8_t kRed = static_cast<uint8_t>(TypeBullet::Red);
constexpr uint8_t kBlue = static_cast<uint8_t>(TypeBullet::Blue);

bool startsWithMob(const std::string& name) { return name.rfind("Mob", 0) == 0; }

int16_t truncated(int16_t v, float factor) { return static_cast<int16_t>(static_cast<float>(v) * factor); }

}  // namespace

// The started bullets of one device, in the order they started, and the frame they were last flown in; the hits of
// the cast being checked (one bullet's at a time: a check never runs inside another); and the shots' objects and the
// sparks of hits, reused. A reused shot gets a new Bullet, so that it starts, in its turn among everything made with
// it, as a new one; only its object, place and sprite are the old ones.
struct Bullet::Flight {
    // The shots of the busiest fight a device shows at once (four soldiers firing, enemies answering): a reused
    // shot's new Bullet, the list and a cast's hits come from memory held from the start, not the heap.
    static constexpr size_t kShotsInFlight = 160;
    static constexpr size_t kHitsPerCast = 32;
    Flight() {
        // Shots made ahead come as a reused one does: without their Bullet (each gets a new one when it is fired),
        // the template's sprite to be given back.
        shots.keepReady(kShotsInFlight, [this](GameObject& g) {
            if (Bullet* b = g.GetComponent<Bullet>()) Destroy(b);
            if (auto* sr = g.GetComponent<SpriteRenderer>()) newSprite = sr->sprite;
        });
        recycler::reserve(sizeof(Bullet), kShotsInFlight);
        live.reserve(kShotsInFlight);
        hits.reserve(kHitsPerCast);
    }
    ~Flight() { recycler::release(sizeof(Bullet), kShotsInFlight); }
    Flight(const Flight&) = delete;
    Flight& operator=(const Flight&) = delete;

    std::vector<Bullet*> live;
    const TimeState* clock = nullptr;
    int64_t flownFrame = -1;
    size_t delayedRemovals = 0;  // pooled bullets with a removal time, until they go
    // The bullet flying now and its new place, which its transform gets once its hits are checked.
    const Bullet* flying = nullptr;
    Vector3 flyingTo{};
    std::vector<RaycastHit2D> hits;
    ObjectPool shots{"Pooled Bullet"};
    std::string newSprite;  // a new shot's, which a reused one gets back
    ObjectPool sparks{"Pooled Spark"};
};

Bullet::Masks Bullet::masksFor(bool pveMode, bool mobShooter, bool singleplay) {
    if (pveMode) {
        if (mobShooter) return {kSoldiers | kBulletObstacles, kSoldiers};
        return {kEnemies | kBulletObstacles, kEnemies};
    }
    if (mobShooter && singleplay) return {kSoldiers | kBulletObstacles, kSoldiers};
    return {kSoldiers | kEnemies | kBulletObstacles, kSoldiers | kEnemies};
}

Bullet* Bullet::Launch(App& app, const Shot& shot, GameObject* flash) {
    MatchState* gm = MatchState::inst();
    if (!gm || !gm->bulletPref) {
        Log::Warning("Bullet: the match has no bullet template; the shot of '{}' was dropped", shot.nickname);
        return nullptr;
    }
    Flight& flight = app.state<Flight>();
    bool fresh = false;
    GameObject* made = flight.shots.take(app, gm->bulletPref, {shot.position.x, shot.position.y, 0}, 0, gm->tempGroup, &fresh);
    Bullet* b = made ? (fresh ? made->GetComponent<Bullet>() : made->AddComponent<Bullet>()) : nullptr;
    if (!b) {
        Log::Warning("Bullet: the bullet template has no Bullet");
        if (made) Destroy(made);
        return nullptr;
    }
    if (auto* sr = made->GetComponent<SpriteRenderer>()) {
        if (fresh) flight.newSprite = sr->sprite;
        else sr->sprite = flight.newSprite;
    }
    b->pooled_ = true;
    b->ownerBullet = shot.owner;
    b->lag = shot.lag;
    b->bulletType = shot.type;
    b->damage = shot.damage;
    b->direction = shot.direction;
    b->facingRight = shot.facingRight;
    b->bulletSpeed = shot.speed;
    b->NicknameOfOwnerHit = shot.nickname;
    b->isCritical = shot.critical;
    b->teamID = shot.team;
    const bool gauss = shot.type == static_cast<uint8_t>(TypeBullet::Gauss) || shot.type == static_cast<uint8_t>(TypeBullet::GigaGauss);
    if (flash && !gauss) {
        flash->transform().setPosition({shot.position.x, shot.position.y, flash->transform().position().z});
        if (Animator* a = flash->GetComponent<Animator>()) a->PlayFromStart("Flash" + std::to_string(shot.type), 0);
    }
    return b;
}

void Bullet::Awake() {
    flight_ = &app().state<Flight>();
    flight_->clock = &app().time();
    shareLateUpdate();  // the first bullet the frame's LateUpdate pass reaches flies them all
}

void Bullet::OnDestroy() {
    if (removeAt_ >= 0) --flight_->delayedRemovals;
    if (!flying_) return;
    auto& live = flight_->live;
    if (auto it = std::find(live.begin(), live.end(), this); it != live.end()) live.erase(it);
    flying_ = false;
}

void Bullet::Start() {
    if (!ownerBullet) {
        remove(0);
        return;
    }
    if (GameData* gd = GameData::inst(); gd && bulletType >= 1 && bulletType <= gd->bulletSprites.size())
        if (auto* sr = gameObject().GetComponent<SpriteRenderer>()) sr->sprite = gd->bulletSprites[bulletType - 1u];
    transform().setRotationZ(std::atan2(direction.y, direction.x) * Mathf::Rad2Deg);

    isGaussBullet = bulletSpeed >= kGaussSpeed;
    idOfAtack = bulletType == kBlue ? 3 : 1;

    bool pve = roomMode(app()) == GameMode::PVE;
    MatchState* gm = MatchState::inst();
    Masks m = masksFor(pve, startsWithMob(NicknameOfOwnerHit), gm && gm->singleplay);
    layerMask = m.flight;
    layerMaskWhenDGAF = m.pointBlank;

    Vector3 p = transform().position();
    startPos = lastPosition = p;
    // A muzzle already inside a target hits it before the bullet moves.
    float reach = bulletSpeed < 42 ? 0.6f : 0.92f;
    Physics2D::RaycastAll({p.x, p.y}, {-direction.x, -direction.y}, reach, layerMaskWhenDGAF, flight_->hits);
    CheckHits(reach);
    if (removedNow_ || !gameObject().alive()) return;
    flight_->live.push_back(this);
    flying_ = true;
}

void Bullet::LateUpdate() {
    Flight& f = *flight_;
    const int64_t frame = f.clock->frameCount;
    if (f.flownFrame == frame) return;
    f.flownFrame = frame;
    if (MatchState* gm = MatchState::inst(); gm && gm->freezeTime) {
        removeDue(f);
        return;
    }
    const float dt = Time::deltaTime();
    // The edges stay put while bullets fly: read them once for the whole pass.
    const CyclicSpace* space = CyclicSpace::Instance();
    const CyclicSpace::Seam seam = space ? space->seam() : CyclicSpace::Seam{};
    PhysicsScene2D& physics = Physics2D::scene();
    // Bullets that start during this pass (none should) wait for the next frame.
    const size_t n = f.live.size();
    for (size_t i = 0; i < n && i < f.live.size(); ++i) {
        // A flight is mostly a cast: meanwhile the lines of flights to come are fetched, the three of the bullet
        // four places on and the object of the one two places on (whose pointer came in that way).
        if (i + 2 < f.live.size()) __builtin_prefetch(&f.live[i + 2]->gameObject());
        if (i + 4 < f.live.size()) {
            const char* next = reinterpret_cast<const char*>(f.live[i + 4]);
            __builtin_prefetch(next);
            __builtin_prefetch(next + 64);
            __builtin_prefetch(next + 128);
        }
        Bullet* b = f.live[i];
        // A listed bullet's liveness block says alive (it leaves the list in OnDestroy, before the engine marks it
        // dead): of its own liveness only a queued destroy is left to check.
        GameObject& o = b->gameObject();
        if (b->enabled() && o.activeInHierarchy() && !b->destroyQueued_ && o.alive()) b->fly(dt, seam, physics);
    }
    f.flying = nullptr;
    removeDue(f);
}

void Bullet::removeDue(Flight& f) {
    // Where the engine would free them: at the end of the frame they are due in, after their flight.
    if (f.delayedRemovals == 0) return;
    const double now = f.clock->time;
    for (size_t i = 0; i < f.live.size(); ++i)
        if (Bullet* b = f.live[i]; b->removeAt_ >= 0 && now >= b->removeAt_ && b->alive()) b->remove(0);
}

void Bullet::fly(float dt, const CyclicSpace::Seam& seam, PhysicsScene2D& physics) {
    if (!ownerBullet) {
        remove(0);
        return;
    }
    float k = Mathf::Clamp(lag / 0.1f, 0.6f, 3.0f);
    float extra = 0;
    if (lag > dt * k) {
        extra = k * dt;
        lag -= extra;
    }
    Vector3 step = direction * (bulletSpeed * (dt + extra));
    Transform& t = gameObject().transform();
    Vector3 p = t.position() + step;
    if (seam.on) {
        float wrapped = seam.wrap(p.x);
        if (wrapped != p.x) {
            p.x = wrapped;
            lastPosition = p - step;
        }
    }
    Flight& f = *flight_;
    f.flying = this;
    f.flyingTo = p;

    float length = std::sqrt(step.x * step.x + step.y * step.y);
    const Vector2 dir{direction.x, direction.y};
    if (std::bit_cast<uint64_t>(dir) != std::bit_cast<uint64_t>(heading_.direction)) heading_ = RayHeading2D::of(dir);
    physics.raycastAll({lastPosition.x, lastPosition.y}, heading_, length, layerMask, f.hits);
    lastPosition = p;
    if (!f.hits.empty()) CheckHits(length);
    t.setPosition(p);
}

bool Bullet::canPierce() const { return bulletSpeed >= kPierceSpeed || bulletType == kRed || isGaussBullet; }

void Bullet::decay() {
    if (isGaussBullet) {
        bulletSpeed *= 0.9f;
        damage = truncated(damage, 0.9f);
    } else {
        bulletSpeed *= 0.7f;
        damage = truncated(damage, 0.75f);
    }
}

void Bullet::CheckHits(float length) {
    const std::vector<RaycastHit2D>& hits = flight_->hits;
    const size_t n = hits.size();
    if (n == 0) return;
    GameObject* shooter = ownerBullet.get();
    if (n == 1 && hits[0].gameObject == shooter) return;
    if (lastHited && hits[0].gameObject == lastHited.get()) return;

    const NetClient& client = NetClient::of(app());
    decidesHits_ = !client.InRoom() || client.IsMasterClient();

    bool counted = false, pierces = true;
    GameObject* last = nullptr;
    for (size_t i = 0; i < n; ++i) {
        const RaycastHit2D hit = hits[i];
        if (!hit.gameObject) continue;
        Impact impact = detect(hit);
        if (impact.kind == Impact::Kind::Ally) continue;
        ++hitedCount;
        bool goOn = decide(impact, length);
        apply(impact);
        counted = true;
        last = impact.object;
        if (!goOn) {
            pierces = false;
            break;
        }
        decay();
    }
    if (!counted) return;
    if (hitedCount >= kManyTargets && ownedByLocalSoldier()) GPGManager::GetTheAchiv(GPGManager::achivOnStick);
    if (pierces) {
        decay();
        lastHited = last;
        remove(kPierceRemoval);
    } else {
        remove(0);
    }
}

Bullet::Impact Bullet::detect(const RaycastHit2D& hit) const {
    Impact im;
    im.object = hit.gameObject;
    im.point = hit.point;
    GameObject& obj = *hit.gameObject;
    if (obj.CompareTag("Bot") || obj.CompareTag("Player")) {
        im.fighter = obj.GetComponentInParent<Entity>();
        im.soldier = obj.CompareTag("Player");
        if (&obj == ownerBullet.get()) im.kind = Impact::Kind::Shooter;
        else if (im.fighter && im.fighter->TeamID() == teamID) im.kind = Impact::Kind::Ally;
        else im.kind = Impact::Kind::Fighter;
    } else if (obj.CompareTag("Objects") || obj.CompareTag("BulletDeath")) {
        im.kind = Impact::Kind::Solid;
        if (obj.CompareTag("Objects"))
            if (ArenaProp* prop = ArenaProp::of(&obj); prop && prop->propKind() == ArenaProp::kPracticeTarget)
                im.target = prop;
    } else if (obj.CompareTag("WallForBullets")) {
        GameObject* parent = obj.parent();
        if (parent && parent->name == "Shield" && parent->activeInHierarchy()) im.shield = parent;
    }
    return im;
}

bool Bullet::decide(const Impact& im, float length) {
    bool pierce = canPierce();
    if (im.kind == Impact::Kind::Solid) pierce = false;
    if (im.kind == Impact::Kind::Fighter) {
        Entity* e = im.fighter;
        if (e && e->Armored() && (im.soldier || !isGaussBullet)) {
            damage = Hits::throughArmour(damage, bulletType == kRed);
            pierce = false;
        }
        criticalZone(length);
    }
    return hitedCount <= 2 ? pierce : (pierce && isGaussBullet);
}

void Bullet::apply(const Impact& im) {
    if (im.kind == Impact::Kind::Fighter && im.fighter) {
        if (decidesHits_) Hits::send(*im.fighter, damage, NicknameOfOwnerHit, idOfAtack, isCritical);
        if (im.soldier) questHook();
    }
    if (im.shield) shieldImpact(*im.shield);
    if (im.target) {
        im.target->sendHitObj();
        Vector3 p = im.object->transform().position();
        Hits::damagePopup(app(), {p.x, p.y + 0.6f, 0}, damage, isCritical ? 0.76f : 0);
    }
    tutorialShot(im);

    // A hand-aimed shot that lands steers the next self-aim onto what it hit.
    bool struck = im.kind == Impact::Kind::Fighter || im.kind == Impact::Kind::Shooter;
    if (struck && im.fighter && ownedByLocalSoldier() && !SaveSystem::advancedControl())
        if (auto* cc = ownerBullet ? ownerBullet->GetComponent<CharacterControl>() : nullptr)
            if (Joystick* r = cc->joystickRight.get(); r && !r->PointerAlwaysHasBeenInDeadZone())
                cc->CheckTarget(im.fighter, false);

    spark(im.point);
}

void Bullet::tutorialShot(const Impact& im) const {
    TutorialSteps* t = TutorialSteps::inst();
    if (!t || t->tutorStep != kShootingTutorStep || !ownedByLocalSoldier()) return;
    auto* cc = ownerBullet ? ownerBullet->GetComponent<CharacterControl>() : nullptr;
    if (im.target) {
        // The exercise is the self-aimed shot of the simple control; with the advanced one any shot counts.
        Joystick* r = cc ? cc->joystickRight.get() : nullptr;
        if (!SaveSystem::advancedControl() && r && !r->PointerAlwaysHasBeenInDeadZone()) return;
        MatchState* gm = MatchState::inst();
        if (gm && gm->mapId == -1) t->OnTutorOk();
        else t->TutorClose();
    } else if (im.kind == Impact::Kind::Fighter && im.fighter && !im.soldier && !dynamic_cast<TargetAI*>(im.fighter)) {
        t->TutorClose();
        if (cc && cc->joystickRight) TutorialSteps::moveUnder(&cc->joystickRight->gameObject(), "CanvasPeriodicallyUpdate");
    }
}

void Bullet::criticalZone(float length) {
    if (isCritical) return;  // a zone adds nothing to a critical shot
    Vector3 p = flight_->flying == this ? flight_->flyingTo : transform().position();
    RaycastHit2D zone = Physics2D::Raycast({p.x, p.y}, {-direction.x, -direction.y}, length, kCriticalZones);
    if (zone) {
        isCritical = true;
        damage = Hits::critical(damage);
    }
}

void Bullet::spark(Vector2 point) {
    GameData* gd = GameData::inst();
    if (!gd || !gd->sparkPref) return;
    MatchState* gm = MatchState::inst();
    ObjectPool& pool = flight_->sparks;
    GameObject* s = pool.take(app(), gd->sparkPref, {point.x, point.y, 0}, transform().rotationZ(),
                              gm ? gm->tempGroup : nullptr);
    if (!s) return;
    if (auto* a = s->GetComponent<Animator>()) a->PlayFromStart("Spark" + std::to_string(bulletType), 0);
    pool.giveBack(s, kSparkLife);
}

void Bullet::shieldImpact(GameObject& shield) {
    auto* a = shield.GetComponent<Animator>();
    if (!a) return;
    a->Play("idle", 1);
    Ref<GameObject> held(&shield);
    app().tweens().DelayedCall(0, [held] {
        GameObject* s = held.get();
        if (!s || !s->activeInHierarchy()) return;
        if (auto* an = s->GetComponent<Animator>()) an->Play("ShieldImpact", 1);
    });
}

void Bullet::questHook() const {
    if (!isCritical || !ownedByLocalSoldier()) return;
    MatchState* gm = MatchState::inst();
    if (!gm || !gm->myCharacterControl || gm->myCharacterControl->plChar != 1) return;
    QuestHooks::set(kShadowStrikeQuest, QuestHooks::kComplete);
}

bool Bullet::ownedByLocalSoldier() const {
    GameObject* o = ownerBullet.get();
    if (!o) return false;
    auto* cc = o->GetComponent<CharacterControl>();
    return cc && cc->isLocal();
}

void Bullet::remove(float delay) {
    if (delay <= 0) {
        if (removedNow_) return;
        removalQueued_ = removedNow_ = true;
        if (!pooled_) {
            Destroy(&gameObject());
            return;
        }
        // The object goes back to the pool at the end of the frame, and this Bullet with it: a reused one gets a new.
        Destroy(this);
        flight_->shots.giveBack(&gameObject());
        return;
    }
    if (removalQueued_) return;
    removalQueued_ = true;
    if (pooled_) {
        removeAt_ = app().time().time + delay;
        ++flight_->delayedRemovals;
    } else {
        Destroy(&gameObject(), delay);
    }
}

}  // namespace bw
