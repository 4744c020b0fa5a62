/*
 * Runs one enemy from the pool through a life and back. Awake parks it dead and inactive; Spawn
 * fills its stats from its kind and wakes it; Dead plays the end and parks it again. In between,
 * Update moves it on the deciding peer and follows the stream on the others, while FixedUpdate, on
 * the deciding peer only, finds a target, turns towards it and starts attacks. Changes all peers
 * must see go through calls on the view, and without a view the same methods run directly.
 */
#include "arena/EnemyAI.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "arena/EnemyAtack.hpp"
#include "arena/EnemyKinds.hpp"
#include "arena/SpawnBosses.hpp"
#include "arena/SpawnMobs.hpp"
#include "combat/ArenaProp.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/CinematicManager.hpp"
#include "combat/CyclicSpace.hpp"
#include "combat/MatchState.hpp"
#include "combat/Pickup.hpp"
#include "combat/PlayerData.hpp"
#include "core/GameData.hpp"
#include "core/GameEnums.hpp"
#include "core/LangSystem.hpp"
#include "core/LayerMasks.hpp"
#include "core/NetMessages.hpp"
#include "core/RoomMode.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/ParticleSystem.hpp"
#include "platform/anim/SpriteRenderer.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Time.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetRoom.hpp"
#include "platform/net/NetView.hpp"
#include "platform/physics2d/BoxCollider2D.hpp"
#include "platform/physics2d/Physics2D.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/ui/Text.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

namespace {

constexpr uint32_t kFighters = Layers::kSoldiersAndEnemies;
constexpr uint32_t kPathBlockers = Layers::bit(13) | Layers::bit(17);
constexpr uint32_t kViewBlockers = Layers::bit(17);
constexpr uint32_t kTriggerZones = Layers::bit(18);
constexpr uint32_t kTutorialBarrier = Layers::bit(20);
constexpr int kGunObjects = 18;
constexpr float kBackAwayDistance = 2.26f;
// Both are horizontal gaps between a follower's body and its streamed position. Below 3 units the
// body glides, from 3 up it is placed there at once, and from 6 up the gap is first tested for a
// crossing of the map's seam.
constexpr float kJumpDistance = 3;
constexpr float kSeamDistance = 6;
constexpr int16_t kDeadZoneDamage = 777;
constexpr float kPlacedRetry = 0.1f;

float uniform(App& app, float a, float b) { return app.random().Range(a, b); }

}  // namespace

// ---- creation ----

void EnemyAI::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, isPlayerAI, bluntOnSpawn, forceStop, layerMaskOnWall, delayForSpawn, weapons, punch, shield,
                   shielderStick, FlashPos, animatorPortal, headTriggerWolfs, headTriggerBots, animator, freezeEffect,
                   explosionPS, WeaponsAS, CharacterAS, playerEffects, kindSprite);
    // Read as int and clamped before narrowing, since a bare cast would wrap: 256 would become 0,
    // which for setVerMob means that the scene places no enemy here.
    int v = 0;
    if (f.read("setVerMob", v)) setVerMob = static_cast<uint8_t>(std::clamp(v, 0, 255));
    if (f.read("setTeamId", v)) setTeamId = static_cast<uint8_t>(std::clamp(v, 0, 255));
    if (f.read("setBotGun", v)) setBotGun = static_cast<uint8_t>(std::clamp(v, 0, 255));
    deserializeGunfire(f);
}

void EnemyAI::Awake() {
    Entity::Awake();
    net_ = &NetClient::of(app());
    multipleSpeed = multipleSpeedBuff = 1;
    hits_.reserve(kHitsPerLook);
    coll = gameObject().GetComponent<BoxCollider2D>();
    AtackScript = gameObject().GetComponent<EnemyAtack>();
    // Tells SearchEntity whether a hit on the own object can be skipped without a lookup. It can't
    // when another Entity on the same object is the one found first.
    ownObjectFindsThis_ = gameObject().GetComponent<Entity>() == this;
    guns.assign(kGunObjects, nullptr);
    gunsAnime.assign(kGunObjects, nullptr);
    // Guns are numbered from 1 and stored from 0, so gun3 sits at index 2. A missing child leaves
    // a null entry, which keeps the later numbers in place.
    for (int i = 1; i <= kGunObjects; ++i) {
        GameObject* g = gameObject().FindChild("Weapons/gun" + std::to_string(i));
        guns[static_cast<size_t>(i) - 1] = g;
        gunsAnime[static_cast<size_t>(i) - 1] = g ? g->GetComponent<Animator>() : nullptr;
    }
    // Dead and ready together mean waiting in the pool. A body that is dead but not ready is still
    // playing its death.
    isDead = true;
    isReadyForSpawn = true;
    if (coll) coll->setEnabled(false);
    if (GameObject* m = punch.get()) m->SetActive(false);
    // A player-like enemy counts as a boss here, which keeps it out of the mob list below.
    isBoss = isBoss || isPlayerAI;
    if (GameData* gd = GameData::inst()) gunsData = &gd->guns;
    if (pView) gameObject().name = "Mob_" + std::to_string(pView->ViewID());
    GameObject* group = GameObject::Find("Mobs");
    if (!group) group = GameObject::Create("Mobs");
    gameObject().SetParent(group, true);
    if (!isBoss) SpawnMobs::mobs().push_back(this);
    if (GameObject* sh = shield.get())
        if (Animator* a = sh->GetComponent<Animator>()) {
            shieldAnimator_ = a;
            isFriendParameter_ = a->ParameterId("IsFriend");
        }
    // Bound before the object goes inactive at the end, because the call that wakes it arrives
    // while it sleeps.
    bindCalls();
    placedPending_ = setVerMob != 0;
    if (placedPending_) CinematicManager::Cue(*this, delayForSpawn, [this] { spawnPlaced(); });
    gameObject().SetActive(false);
}

void EnemyAI::spawnPlaced() {
    // Come in already (the master's "Spawn", or a late joiner's replay of it or of the death).
    if (!placedPending_) return;
    if (!net_->InRoom() || !decides()) {
        // The master brings it in for every peer; the others look again, so that a new master takes over.
        CinematicManager::Cue(*this, kPlacedRetry, [this] { spawnPlaced(); });
        return;
    }
    const Vector3 p = transform().position();
    const bool right = transform().localScale().x > 0;
    if (pView) {
        // The older stored call goes first, so that someone joining later replays one spawn and
        // not several.
        net_->RemoveStoredCalls(*pView, Calls::Spawn);
        pView->RPC(Calls::Spawn, RpcTarget::AllStored, setVerMob, p.x, p.y, setTeamId);
    } else {
        Spawn(setVerMob, p.x, p.y, setTeamId);
    }
    // Forced, because the frame limit in Flip could otherwise swallow it and the other peers would
    // miss the facing set in the scene.
    Flip(right, true);
}

void EnemyAI::Start() {}

void EnemyAI::bindCalls() {
    if (!pView) return;
    pView->registerCall(Calls::Spawn, this, &EnemyAI::Spawn);
    pView->registerCall(Calls::Flip_RPC, this, &EnemyAI::Flip_RPC);
    pView->registerCall(Calls::WaitBeforeAttack_rpc, this, &EnemyAI::WaitBeforeAttack_rpc);
    pView->registerCall(Calls::EnemyEndAttackRPC, this, &EnemyAI::EnemyEndAttackRPC);
    pView->registerCall(Calls::Dead, this, &EnemyAI::Dead);
    pView->registerCall(Calls::SwitchGun, this, &EnemyAI::SwitchGun);
    pView->registerCall(Calls::Fire, this, &EnemyAI::Fire);
    pView->registerCall(Calls::reloadWeaponRPC, this, &EnemyAI::reloadWeaponRPC);
    pView->registerCall(Calls::Hit, this, &EnemyAI::Hit);
}

// ---- small rules ----

bool EnemyAI::decides() const { return !net_->InRoom() || net_->IsMasterClient(); }

bool EnemyAI::singleplay() const {
    MatchState* gm = MatchState::inst();
    return gm && gm->singleplay;
}

// A preference that was never written reads as 0 and so passes the first test; the second still
// has to hold.
bool EnemyAI::tutorialEasing(App& app) {
    return app.prefs().GetInt("GameplayTutorial", 0) <= 3 && SaveSystem::sv().rang >= 30;
}

// The side is relative to the local player, so the same enemy can be a friend on one device and a
// foe on another. It is worked out at this call, and without a local character the enemy counts as
// a foe. The suffix ends up in animation names, so its leading space matters.
void EnemyAI::setTeamID(int value) {
    teamID = value;
    MatchState* gm = MatchState::inst();
    CharacterControl* me = gm ? gm->myCharacterControl : nullptr;
    friendSide_ = me && me->TeamID() == value;
    isFriendKey = friendSide_ ? " Friend" : "";
}

bool EnemyAI::shieldShown() const { return shield && shield->activeSelf(); }

void EnemyAI::showShield(bool shown) {
    if (GameObject* s = shield.get()) s->SetActive(shown);
}

void EnemyAI::playBody(Body state, int layer) {
    Animator* a = animator.get();
    if (!a) return;
    // The composed names are kept: the body plays one every frame, and they change only with kind and side.
    if (bodyNamesKind_ != verMob || bodyNamesFriend_ != friendSide_) {
        // Same order as the Body values, which index the composed names.
        static constexpr std::array<std::string_view, kBodyStates> kStates = {"Idle", "Walk", "WalkBackward", "BotDie"};
        bodyNamesKind_ = verMob;
        bodyNamesFriend_ = friendSide_;
        for (size_t i = 0; i < kBodyStates; ++i) {
            bodyNames_[i].assign(kStates[i]);
            // Walk for kind 7 on the player's side becomes "Walk7 Friend", and "Walk7" otherwise.
            bodyNames_[i] += std::to_string(verMob);
            bodyNames_[i] += isFriendKey;
        }
    }
    a->Play(bodyNames_[static_cast<size_t>(state)], layer);
}

bool EnemyAI::ray(Vector2 from, Vector2 dir, float length, uint32_t mask) const {
    return static_cast<bool>(Physics2D::Raycast(from, dir, length, mask));
}

// The point is local to the gun pivot, so it turns and mirrors with it. A gun number without an
// entry gives the pivot itself, and without a pivot the body's transform is used.
Vector3 EnemyAI::muzzle(int gun) const {
    GameObject* pivot = weapons.get();
    Vector2 at{};
    if (gun >= 1 && static_cast<size_t>(gun) <= gunPoints.size()) at = gunPoints[static_cast<size_t>(gun) - 1];
    return pivot ? pivot->transform().TransformPoint({at.x, at.y, 0}) : transform().TransformPoint({at.x, at.y, 0});
}

// Clearing isCanAtack makes the next target cost a full wait before the first shot. curDist keeps
// its last value, so whoever reads it has to check isTarget first.
void EnemyAI::RemoveTarget() {
    isTarget = false;
    isCanAtack = false;
    direction = {};
    targetTransform.reset();
    targetEntity.reset();
}

void EnemyAI::setTarget(Entity* e) {
    targetEntity = e;
    targetTransform = e ? &e->gameObject() : nullptr;
    isTarget = e != nullptr;
}

// Not normalised: Follow and Move compare its parts with distances in world units.
void EnemyAI::SetDirection(Vector3 pos) { direction = pos - transform().position(); }

void EnemyAI::SetActiveWeapons(int gun) {
    for (GameObject* g : guns)
        if (g) g->SetActive(false);
    if (gun > 0 && static_cast<size_t>(gun) <= guns.size())
        if (GameObject* g = guns[static_cast<size_t>(gun) - 1]) g->SetActive(true);
}

void EnemyAI::Flip(bool newFacingRight, bool forceFlip) {
    const int64_t frame = Time::frameCount();
    // After a flip in frame 100, unforced ones are dropped up to frame 105 and pass from 106. A
    // dropped flip does not move the mark, so constant requests can't block turning for good.
    if (!forceFlip && lastFlipFrame >= 0 && frame - lastFlipFrame <= 5) return;
    lastFlipFrame = frame;
    if (!pView) {
        Flip_RPC(newFacingRight);
        return;
    }
    net_->RemoveStoredCalls(*pView, Calls::Flip_RPC);
    pView->RPC(Calls::Flip_RPC, RpcTarget::AllStored, newFacingRight);
}

void EnemyAI::Flip_RPC(bool newFacingRight) {
    gameObject().SetActive(true);
    facingRight = newFacingRight;
    facingRightInt = newFacingRight ? 1 : -1;
    facingLeftInt = -facingRightInt;
    // Mirroring by scale turns the children too, among them the gun pivot, so the aim angle needs
    // no sign for the side.
    transform().setLocalScale({static_cast<float>(facingRightInt), 1, 0});
}

// ---- spawn ----

void EnemyAI::Spawn(uint8_t kind, float spawnX, float spawnY, uint8_t team) {
    gameObject().SetActive(true);
    // Kind and position can come from the network, so both are checked before any stat changes.
    const EnemyKind* k = EnemyKinds::Of(app()).of(kind);
    if (!k || !netPositionOk(spawnX, spawnY)) {
        Log::Warning("EnemyAI '{}': spawn as kind {} at ({}, {}) dropped: no such kind, or outside the world",
                     gameObject().name, kind, spawnX, spawnY);
        // A dropped call puts a pooled body back to sleep and leaves a living one as it was.
        if (isDead) gameObject().SetActive(false);
        return;
    }
    // An enemy placed in a scene may have woken before the scene's game data.
    if (!gunsData)
        if (GameData* gd = GameData::inst()) gunsData = &gd->guns;
    // Makes a placed enemy's waiting timer return without spawning it a second time.
    placedPending_ = false;
    isMovingInCurVector = armor = isReadyForSpawn = isDead = false;
    if (coll) coll->setEnabled(true);
    money = 0;
    showShield(false);
    if (GameObject* s = shielderStick.get()) s->SetActive(false);
    if (GameObject* fl = FlashPos.get())
        if (auto* sr = fl->GetComponent<SpriteRenderer>()) sr->sprite.clear();
    transform().setPosition({spawnX, spawnY, 0});
    // Followers steer to this point. Left alone, it would pull the body towards an older position
    // until the next stream message.
    networkPosition = {spawnX, spawnY};
    multipleSpeed = multipleSpeedBuff = 1;
    offsetForTargetPos = {uniform(app(), -0.2f, 0.2f), uniform(app(), -0.65f, -0.35f)};
    verMob = kind;
    kind_ = k;
    // Has to precede takeLabel, which compares the team, and playBody, which uses the side's
    // suffix.
    setTeamID(team);
    RemoveTarget();
    isAtack = false;
    stop_ = false;
    curAmmo = maxAmmoPerMagazine = 0;
    botGun = 0;
    SetActiveWeapons(0);

    const bool playerLike = isPlayerAI;
    if (!playerLike) takeLabel();
    if (GameObject* h = headTriggerWolfs.get()) h->SetActive(kind < 4);
    if (GameObject* h = headTriggerBots.get()) h->SetActive(kind > 3);
    // aimAndShoot holds fire while multipleSpeed is at or below this: an ordinary enemy slowed to
    // half can't shoot, a player-like one still can until it is down to a tenth.
    multipleSpeedToShoot = playerLike ? 0.1f : 0.5f;
    // Entry i belongs to kind i + 8, so kind 10 shows entry 2 and hides the others.
    if (playerLike)
        for (size_t i = 0; i < playerEffects.size(); ++i)
            if (playerEffects[i]) playerEffects[i]->SetActive(static_cast<int>(i) + 8 == kind);

    // A wait left from before would set isCanAtack in the new life.
    StopCoroutine(waitBeforeAttack);
    waitBeforeAttack = {};

    applyKind(*k);
    // After applyKind, because the roll may replace the speed and attack distance set there.
    if (kind == 4 || kind == 5) rollShield();

    if (kind == kBoss) {
        SpawnBosses::BossHasSpawned() = true;
        MatchState* gm = MatchState::inst();
        if (gm && !gm->singleplay) {
            // In a room the boss starts out hunting the player with the most money. Players
            // without a character are passed over, and on a tie the earlier one in the list stays.
            PlayerData* richest = nullptr;
            for (PlayerData* pd : gm->players)
                if (pd && pd->characterControl && (!richest || pd->Money() > richest->Money())) richest = pd;
            if (richest) setTarget(richest->characterControl);
        }
    }
    // The enemy turns round only once its target is this far behind: a reach of 0.5 gives 0.6.
    // Kind 4 is set again below, since its reach depends on the shield roll above.
    offsetForOnTargetFlip = (AtackScript && AtackScript->on() ? AtackScript->distanceOnCanAttack : k->melee.reach) + 0.1f;
    if (kind == 4) offsetForOnTargetFlip = (shieldShown() ? k->melee.shieldReach : k->melee.reach) + 0.1f;

    // Easing works on the finished kind values. The halves are cut to whole numbers, so 75 HP
    // become 37.
    if (eased()) {
        speed *= 0.75f;
        HP = static_cast<int16_t>(HP / 2);
        searchDistance *= 0.75f;
        attackRange *= 0.75f;
        if (AtackScript) AtackScript->damage = static_cast<int16_t>(AtackScript->damage / 2);
        complexity *= 2;
    }
    // Taken after the easing, so the recorded full health is the reduced one.
    HPOnSpawn = HP;
    // One peer draws the gun; separate draws would arm the same enemy differently on each device.
    if (decides()) chooseGun();
    // Added after the easing, so the growth itself is not scaled down.
    growWithPlayTime();

    spawnWait_ = StartCoroutine(SpawnWait());
    if (Animator* a = animator.get()) a->Play("Spawn", 1);
    if (GameObject* p = animatorPortal.get())
        if (auto* a = p->GetComponent<Animator>()) a->PlayFromStart("Spawn portal", 0);
    playBody(Body::Idle);
    if (Animator* a = animator.get())
        if (auto* sr = a->gameObject().GetComponent<SpriteRenderer>()) sr->sprite = kindSprite + std::to_string(kind);
    // Dead hides the pivot, and a reused body needs it back.
    if (GameObject* w = weapons.get()) w->SetActive(true);
}

void EnemyAI::applyKind(const EnemyKind& k) {
    const bool single = singleplay();
    HP = static_cast<int16_t>(k.hp.in(single));
    speed = k.speed.in(single);
    searchDistance = k.sight.in(single);
    if (k.gunRange.in(single) > 0) attackRange = k.gunRange.in(single);
    complexity = static_cast<int>(k.killValue.in(single));
    if (coll) {
        coll->setOffset(k.colliderOffset);
        coll->setSize(k.colliderSize);
    }
    if (AtackScript) {
        AtackScript->distanceOnCanAttack = k.melee.reach;
        AtackScript->damage = k.melee.damage;
        AtackScript->cooldownOfAtack = k.melee.cooldown;
        AtackScript->timingForAtack = k.melee.windup;
        AtackScript->setOn(k.melee.on);
    }
    // Replaces the offset Spawn drew a moment earlier, with a vertical range 0.1 higher.
    if (k.kind >= 4) offsetForTargetPos = {uniform(app(), -0.2f, 0.2f), uniform(app(), -0.55f, -0.25f)};
    armor = k.kind == 2;
}

void EnemyAI::rollShield() {
    MatchState* gm = MatchState::inst();
    float p = 0;
    if (!gm || gm->singleplay) {
        p = gm && gm->curretTime >= 960 ? 0.88f : 0.4f;
    } else {
        // A clock at 540 of 600 gives 0.9 and no shield, 450 gives 0.75 and a chance of 0.7, 240
        // gives 0.4 and a chance of 0.9. A match length of zero counts as a share of 1, which
        // avoids the division and gives no shield.
        float share = gm->timeOfMatch > 0 ? gm->curretTime / gm->timeOfMatch : 1;
        if (share > 0.5f && share < 0.8f) p = 0.7f;
        else if (share < 0.5f) p = 0.9f;
    }
    bool shown = p > 0 && app().random().value() < p;
    showShield(shown);
    if (verMob == 4) {
        if (GameObject* s = shielderStick.get()) {
            s->SetActive(true);
            Vector3 lp = s->transform().localPosition();
            s->transform().setLocalPosition({shown ? 0.085f : 0.23f, lp.y, lp.z});
        }
        if (AtackScript && kind_) AtackScript->distanceOnCanAttack = shown ? kind_->melee.shieldReach : kind_->melee.reach;
    }
    if (kind_ && kind_->shieldSpeed > 0) speed = shown ? kind_->shieldSpeed : kind_->speed.in(singleplay());
}

void EnemyAI::chooseGun() {
    int gun = 0;
    // Kinds 8 to 12 carry the gun named in the scene, others one drawn from their kind's list.
    // Zero means no gun, and then nothing is sent.
    if (verMob >= 8 && verMob <= 12) gun = setBotGun;
    else if (kind_ && !kind_->guns.empty())
        gun = kind_->guns[static_cast<size_t>(app().random().Range(0, static_cast<int>(kind_->guns.size())))];
    if (gun > 0) sendSwitchGun(gun);
}

void EnemyAI::growWithPlayTime() {
    MatchState* gm = MatchState::inst();
    if (!gm) return;
    const float t = gm->curretTime;
    if (gm->singleplay) {
        // At 540 seconds m is 9: complexity grows by 3, sight by about 0.53 and speed by 0.3,
        // while the melee cooldown shrinks by about 0.32 but not below 0.1.
        const float m = t / 60;
        complexity += static_cast<int>(std::nearbyint(t / 180));
        searchDistance += m / 17;
        speed += m / 30;
        if (AtackScript) AtackScript->cooldownOfAtack = std::max(0.1f, AtackScript->cooldownOfAtack - m / 28);
        return;
    }
    if (roomMode(app()) != GameMode::PVE) return;
    // Here the bonus shrinks as the clock value rises, and the floor of 1 keeps the divisor from
    // going near zero. Up to three players count as they are, more count as 6: four players at 120
    // seconds give tm 2, so complexity grows by 3, sight by 0.5 and speed by 0.225.
    const float tm = std::max(t / 60, 1.0f);
    NetRoom* room = NetClient::of(app()).CurrentRoom();
    int count = room ? room->PlayerCount() : 1;
    const float p = count <= 3 ? static_cast<float>(count) : 6.0f;
    complexity += static_cast<int>(std::nearbyint(p / tm));
    searchDistance += 1 / tm;
    speed += 0.45f / tm;
}

void EnemyAI::takeLabel() {
    MatchState* gm = MatchState::inst();
    if (!gm) return;
    GameObject* label = nullptr;
    if (verMob == kBoss) {
        label = gm->bossNickname.get();
    } else if (gm->myCharacterControl && gm->myCharacterControl->TeamID() == teamID) {
        // An inactive label is a free one. Showing it claims it and releaseLabel frees it by
        // hiding it, so both must go through the active flag. When all are taken the enemy goes
        // without.
        for (GameObject* l : gm->botsNicknames)
            if (l && !l->activeSelf()) {
                label = l;
                break;
            }
    }
    if (!label) return;
    nicknameTxt = label;
    const lang& L = LangSystem::lng();
    const std::string& text = verMob == kBoss ? L.boss_exterminator : L.teammate;
    auto show = [&](GameObject* g) {
        if (Text* t = g->GetComponentInChildren<Text>(true)) t->text = text;
        g->SetActive(true);
        if (auto* a = g->GetComponent<Animator>()) a->PlayFromStart("Appear", 0);
    };
    show(label);
    if (verMob == kBoss)
        if (GameObject* outline = gm->bossNicknameOutline.get()) show(outline);
}

void EnemyAI::releaseLabel() {
    if (GameObject* l = nicknameTxt.get()) l->SetActive(false);
    nicknameTxt.reset();
}

Routine EnemyAI::SpawnWait() {
    // Both flags hold the newcomer still and keep it from shooting while it appears: with
    // bluntOnSpawn at 0.5 that lasts 1.483 seconds. The sniper's stop_ is left set afterwards.
    stop_ = true;
    isAtack = true;
    co_await WaitForEndOfFrame{};
    setShieldIsFriend();
    co_await WaitForSeconds{bluntOnSpawn + 0.983f};
    setShieldIsFriend();
    if (verMob != kSniper) stop_ = false;
    isAtack = false;
}

void EnemyAI::setShieldIsFriend() {
    if (Animator* a = shieldAnimator_.get()) a->SetFloat(isFriendParameter_, isFriendKey.empty() ? 0.0f : 1.0f);
}

// ---- the frame ----

void EnemyAI::Update() {
    // The master client moves the enemy, across the seam too; every other peer follows its stream.
    const bool master = decides();
    if (master) EdgeWrap();
    if (isDead) return;
    MatchState* gm = MatchState::inst();
    // Returns before both Move and NetworkView, so a freeze holds the body on followers as well.
    if (gm && gm->freezeTime) {
        if (Animator* a = animator.get()) a->Play("idle", 0);
        RemoveTarget();
        return;
    }
    turnGunPivot();
    const float dt = app().time().deltaTime;
    if (master) Move(dt, gm);
    else NetworkView(dt);
    if (GameObject* l = nicknameTxt.get()) {
        Vector3 p = transform().position();
        l->transform().setPosition({p.x + static_cast<float>(facingRightInt) * 0.05f, p.y + 1.1257f, 0});
    }
}

void EnemyAI::turnGunPivot() {
    GameObject* w = weapons.get();
    if (!w) return;
    // For a turn about z, the quaternion's z is the sine of half the angle, so twice that in
    // degrees comes close to the angle: 60 degrees read as about 57.
    float a = 2 * w->transform().localRotationQuatZ() * Mathf::Rad2Deg;
    float k = verMob == kSniper ? 0.13f : 0.25f;
    // Covers a fixed part of the remaining turn each frame: from 0 towards 40 the pivot goes to
    // 10, then to about 17.5. The sniper's turns more slowly.
    w->transform().setLocalRotationZ(a + (static_cast<float>(verticalStick) - a) * k);
}

void EnemyAI::pickVertical() {
    Vector3 p = transform().position();
    SpawnMobs* sm = SpawnMobs::inst();
    GameObject* low = sm ? sm->pointY1.get() : nullptr;
    GameObject* high = sm ? sm->pointY2.get() : nullptr;
    // Outside the two height marks the enemy heads back between them. Inside, or without marks, it
    // picks up or down with a chance of 0.6 and otherwise keeps its vertical direction.
    if (low && p.y < low->transform().position().y) direction.y = 1;
    else if (high && p.y > high->transform().position().y) direction.y = -1;
    else if (app().random().value() < 0.6f) direction.y = app().random().Range(0, 2) == 0 ? -1.0f : 1.0f;
}

void EnemyAI::commitVertical() {
    // An earlier commitment still running would clear the flag in the middle of the new one.
    StopCoroutine(commit_);
    commit_ = StartCoroutine(CommitCur(uniform(app(), 0.10f, 0.15f)));
}

Routine EnemyAI::CommitCur(float seconds) {
    // While this is set, Follow leaves direction alone and Move climbs or sinks even without a
    // target, which gives a detour time to clear the obstacle.
    isMovingInCurVector = true;
    co_await WaitForSeconds{seconds};
    isMovingInCurVector = false;
}

void EnemyAI::Move(float dt, const MatchState* gm) {
    const float f = static_cast<float>(facingRightInt);
    // Patrolling: with no target and the way ahead closed, the enemy turns round and may change
    // height.
    if (!isTarget && verMob != kSniper && !CheckPath()) {
        Flip();
        pickVertical();
        commitVertical();
    }
    x = 1;
    Vector3 p = transform().position();
    const float width = coll ? coll->size().x : 0.3f;
    const uint32_t wall = static_cast<uint32_t>(layerMaskOnWall);
    const bool wallAhead = ray({p.x, p.y}, {f, 0}, width, wall) || ray({p.x, p.y + 0.3f}, {f, 0}, width, wall);
    // On this map the barrier ends the chase: the target is dropped and the enemy turns without
    // taking a step this frame.
    if (gm && gm->mapId == -1 && ray({p.x, p.y}, {f, 0}, width, kTutorialBarrier)) {
        RemoveTarget();
        Flip();
        return;
    }
    if (wallAhead) {
        x = 0;
        // One detour at a time; choosing anew every frame would make the enemy jitter at the wall.
        if (!isMovingInCurVector) {
            // Feels diagonally up and down past the wall. If just one way is blocked the enemy
            // takes the other. If both are alike it keeps its vertical direction, enlarged to
            // leave the standstill band below: with an offset of -0.5, a direction.y of 0.1 means
            // no climb, but 10 does.
            bool c = ray({p.x, p.y + 0.15f}, {f, 0.7f}, 0.94f, wall);
            bool d = ray({p.x, p.y + 0.15f}, {f, -0.7f}, 1.3f, wall);
            if (c && !d) direction.y = -1;
            else if (!c && d) direction.y = 1;
            else if ((direction.x < 0 && !facingRight) || (direction.x >= 0 && facingRight)) direction.y *= 100;
            else {
                Flip();
                direction.y *= 20;
            }
            commitVertical();
        }
    }
    if (stop_ || forceStop) {
        // Kinds up to 4 just stand. The others go on to play a pose, and step back from a target
        // nearer than 2.26 units.
        if (verMob <= 4) return;
        if (!isTarget) {
            playBody(Body::Idle);
        } else if (curDist < kBackAwayDistance) {
            const float back = static_cast<float>(facingLeftInt);
            // With a wall within 0.65 units behind, the step shrinks to nothing and only the
            // animation plays.
            float free = ray({p.x, p.y}, {back, 0}, 0.65f, wall) ? 0.0f : 1.0f;
            transform().setPosition({p.x + free * dt * multipleSpeedBuff * multipleSpeed * speed * back, p.y, p.z});
            playBody(Body::WalkBackward);
        } else if (isBoss) {
            playBody(Body::Idle);
        } else if (Animator* an = animator.get()) {
            an->Play("idle", 0);
        }
        return;
    }
    float nx = p.x + x * dt * multipleSpeedBuff * multipleSpeed * speed * f;
    float ny = p.y;
    // Height stays put while the target lies inside a band 0.7 tall: with an offset of -0.5, from
    // 0.5 below the enemy to 0.2 above it. Outside the band it moves vertically at two thirds of
    // its speed.
    bool still = (!isTarget && !isMovingInCurVector) ||
                 (offsetForTargetPos.y < direction.y && direction.y < offsetForTargetPos.y + 0.7f);
    if (!still) ny += speed / 1.5f * dt * (direction.y < offsetForTargetPos.y ? -1.0f : 1.0f);
    transform().setPosition({nx, ny, p.z});
    playBody(Body::Walk);
}

bool EnemyAI::CheckPath() const {
    Vector3 p = transform().position();
    const float f = static_cast<float>(facingRightInt);
    const float width = coll ? coll->size().x : 0.3f;
    Vector2 from{p.x + 0.01f, p.y};
    // Looks 1.1 body widths ahead, once level and once along a line rising to 0.3, so a blocker
    // that starts above the ground line is found too. A width of 0.4 looks 0.44 ahead.
    if (ray(from, {f, 0}, 1.1f * width, kPathBlockers)) return false;
    return !Physics2D::Linecast(from, {from.x + 1.1f * width * f, p.y + 0.3f}, kPathBlockers);
}

void EnemyAI::FixedUpdate() {
    think();
    recover();
}

void EnemyAI::think() {
    if (isDead || !decides()) return;
    MatchState* gm = MatchState::inst();
    if (gm && gm->freezeTime) return;
    if (isTarget) Follow();
    else SearchEntity();
    if (isDead) return;
    if (verMob >= 4) triggersBeneath();
    // A dead zone in the step before may have killed it, and a dead enemy must not pick up a gun.
    if (verMob > 4 && !isDead) SearchWeapon();
}

void EnemyAI::SearchWeapon() {
    Vector3 p = transform().position();
    Vector2 from{p.x + 0.3f * static_cast<float>(facingRightInt), p.y + 0.5f};
    RaycastHit2D hit = Physics2D::Raycast(from, {0, -1}, 0.35f, Layers::kWeaponPickups);
    Pickup* item = hit ? Pickup::of(hit.gameObject) : nullptr;
    if (!item) return;
    // The weapon is read before the pickup is told that it was taken.
    sendSwitchGun(item->pickupWeapon());
    item->TakingItem();
}

bool EnemyAI::qualifies(const Entity* e) const {
    if (!e || e == this || e->isInInviz || e->isDead || e->TeamID() == teamID) return false;
    // In single play enemies leave one another alone whatever their team; otherwise those of
    // another team are fair targets.
    return !(singleplay() && dynamic_cast<const EnemyAI*>(e));
}

void EnemyAI::SearchEntity() {
    Vector3 p = transform().position();
    const float f = static_cast<float>(facingRightInt);
    Vector2 eye{p.x - 1.2f * f, p.y + 0.21f};
    // A blocker along this one ray ends the whole search.
    if (ray(eye, {f, 0.1f}, searchDistance, kViewBlockers)) return;
    // The first fighter that qualifies in this order of rays wins, even if a later ray would meet
    // a nearer one. A slope of 0.4 rises 4 units over 10.
    for (float dy : {0.4f, 0.1f, -0.4f, -0.1f}) {
        Physics2D::RaycastAll(eye, {f, dy}, searchDistance, kFighters, hits_);
        for (const RaycastHit2D& h : hits_) {
            // The rays start behind the enemy, so its own body is among the hits.
            if (h.gameObject == &gameObject() && ownObjectFindsThis_) continue;
            Entity* e = h.gameObject ? h.gameObject->GetComponentInParent<Entity>() : nullptr;
            if (!qualifies(e)) continue;
            setTarget(e);
            return;
        }
    }
}

void EnemyAI::Follow() {
    Entity* t = targetEntity.get();
    // The target may have been destroyed or have gone back to its pool since the last step.
    if (!t || !t->gameObject().activeInHierarchy()) {
        RemoveTarget();
        return;
    }
    Vector3 p = transform().position();
    Vector3 tp = t->transform().position();
    curDist = std::hypot(tp.x - p.x, tp.y - p.y);
    if (t->isDead || t->isInInviz || t->TeamID() == teamID || curDist > searchDistance) {
        RemoveTarget();
        return;
    }
    // During a detour the direction Move chose stays; writing it here would steer the enemy
    // straight back into the wall.
    if (!isMovingInCurVector) SetDirection(tp);
    // Between the two limits the facing is kept, so a target right above or below does not make
    // the enemy flip back and forth. With offsets 0.6 and 0.1 it turns right beyond 0.7 and left
    // beyond -0.7.
    if (direction.x > offsetForOnTargetFlip + offsetForTargetPos.x && !facingRight) Flip(true, false);
    else if (direction.x < -offsetForOnTargetFlip - offsetForTargetPos.x && facingRight) Flip(false, false);
    if (verMob == 4) verticalStick = 0;
    if (verMob <= 4) return;
    if (attackRange > curDist) aimAndShoot();
}

void EnemyAI::aimAndShoot() {
    if (curAmmo <= 0) {
        if (verMob == kSniper) verticalStick = 0;
        // Exactly zero starts a reload and halts the walk; a negative count just returns.
        if (curAmmo == 0) {
            StopCoroutine(reload_);
            reload_ = StartCoroutine(ReloadWeapon());
            stop_ = true;
        }
        return;
    }
    Entity* t = targetEntity.get();
    GameObject* pivot = weapons.get();
    Vector3 from = pivot ? pivot->transform().position() : transform().position();
    Vector3 tp = t->transform().position();
    const float h = t->SmallBody() ? 0.1f : 0.7f;
    const float dx = std::fabs(tp.x - from.x);
    const float dy = h + tp.y - from.y;
    // The horizontal part is absolute, so the angle stays within -90 to 90 and the mirrored body
    // supplies the side. It is cut towards zero: 2 across and 1 up give 26.
    verticalStick = static_cast<int16_t>(std::trunc(std::atan2(dy, dx) * Mathf::Rad2Deg));
    // The first pass with a target only starts the wait. Later steps come back here until it has
    // set isCanAtack.
    if (!isCanAtack) {
        WaitBeforeAttack();
        return;
    }
    if (isAtack || multipleSpeed <= multipleSpeedToShoot) return;
    const float f = static_cast<float>(facingRightInt);
    Vector2 along{dx * f, dy};
    // Too short a vector has no usable direction, so zero stands in for it.
    Vector2 u = along.magnitude() < 1e-5f ? Vector2{} : along.normalized();
    Vector3 m = muzzle(botGun);
    // Starts half a unit behind the muzzle, so a fighter standing closer than the barrel's end is
    // still met.
    Vector2 origin = Vector2{m.x, m.y} - u * 0.5f;
    if (!ray(origin, along, searchDistance + 1, kFighters)) return;
    // Gun numbers index this list directly, unlike guns and gunPoints, which are shifted by one.
    // Zero is no gun.
    if (!gunsData || botGun <= 0 || static_cast<size_t>(botGun) >= gunsData->size()) return;
    const Weapon& w = (*gunsData)[static_cast<size_t>(botGun)];
    StopCoroutine(bulletAtackInst);
    bulletAtackInst = StartCoroutine(BulletAtack(w.bulletSpeed, w.fireRate, w.accuracy, w.damage, w.typeBullet));
}

void EnemyAI::triggersBeneath() {
    Vector3 p = transform().position();
    // The tiny ray tests just the spot where the enemy stands.
    Physics2D::RaycastAll({p.x, p.y}, {0, 1}, 0.01f, kTriggerZones, hits_);
    for (const RaycastHit2D& h : hits_) {
        if (!h.gameObject) continue;
        if (h.gameObject->CompareTag("DeadZone")) {
            if (pView) pView->RPC(Calls::Hit, RpcTarget::All, kDeadZoneDamage, std::string("DeadZone"), uint8_t{2}, true);
            else Hit(kDeadZoneDamage, "DeadZone", 2, true);
            if (isDead) return;
        }
        if (h.gameObject->CompareTag("ObstaclePunk"))
            if (ArenaProp* door = ArenaProp::of(h.gameObject)) door->OpenCloseObstacle();
    }
}

// ---- waits around an attack ----

void EnemyAI::WaitBeforeAttack() {
    // aimAndShoot asks again every physics step, and without this test each one would send another
    // call and restart the wait.
    if (app().scheduler().isRunning(waitBeforeAttack)) return;
    if (pView) pView->RPC(Calls::WaitBeforeAttack_rpc, RpcTarget::All);
    else WaitBeforeAttack_rpc();
}

void EnemyAI::WaitBeforeAttack_rpc() {
    gameObject().SetActive(true);
    if (isDead) return;
    StopCoroutine(waitBeforeAttack);
    waitBeforeAttack = StartCoroutine(WaitBeforeAttackCur());
}

Routine EnemyAI::WaitBeforeAttackCur() {
    float a = 0;
    Animator* sh = shield ? shield->GetComponent<Animator>() : nullptr;
    if (verMob == 5) {
        if (sh && shieldShown()) sh->Play("Shield to shoot", 0);
        a = 0.8f;
    } else if (verMob == 4) {
        if (sh && shieldShown()) sh->Play("Shield to open", 0);
        a = 0.3f;
    }
    float wait = 0;
    // With the shield up, kind 5 waits 0.8 seconds and kind 4 waits 0.3, the time to move it
    // aside; with it down, kinds from 4 up wait 0.115. Easing stretches 0.8 to 2. The random part
    // can take a wait of zero below zero, and then there is none.
    if (verMob >= 4) wait = shieldShown() ? a : 0.115f;
    if (eased()) wait *= 2.5f;
    wait += uniform(app(), -0.035f, 0.035f);
    if (wait > 0) co_await WaitForSeconds{wait};
    isCanAtack = true;
    waitBeforeAttack = {};
}

void EnemyAI::WaitAfterAttack() {
    if (verMob != 4 && verMob != 5 && verMob != kSniper) return;
    StopCoroutine(waitAfterAttack);
    waitAfterAttack = StartCoroutine(WaitAfterAttackCur());
}

Routine EnemyAI::WaitAfterAttackCur() {
    // After this pause it looks every tenth of a second until there is neither an attack nor a
    // target, so the shield closes when the fight is over and not between shots.
    co_await WaitForSeconds{uniform(app(), 0.05f, 0.6f)};
    while (isAtack || isTarget) co_await WaitForSeconds{0.1f};
    if (pView) pView->RPC(Calls::EnemyEndAttackRPC, RpcTarget::All);
    else EnemyEndAttackRPC();
}

void EnemyAI::EnemyEndAttackRPC() {
    gameObject().SetActive(true);
    waitAfterAttack = {};
    Animator* sh = shield ? shield->GetComponent<Animator>() : nullptr;
    if (!sh || !shieldShown()) return;
    if (verMob == 5) sh->Play("Shield from shoot", 0);
    else if (verMob == 4) sh->Play("Shield from open", 0);
}

// ---- the network view ----

void EnemyAI::OnSerializeNetworkView(NetStream& stream, const NetMessageInfo&) {
    if (stream.IsWriting()) {
        Vector3 p = transform().position();
        // The reader takes the values in this same order, so a change here needs its match below.
        stream.SendNext(verticalStick);
        stream.SendNext(p.x);
        stream.SendNext(p.y);
        return;
    }
    int16_t aim = 0;
    float px = 0, py = 0;
    // Read into locals first, so a message that breaks off changes nothing.
    if (!stream.ReceiveNext(aim) || !stream.ReceiveNext(px) || !stream.ReceiveNext(py)) return;
    if (!netPositionOk(px, py)) {
        // Logged once for each view, since a bad stream would repeat it with every message.
        if (pView && !pView->streamErrorLogged)
            Log::Warning("EnemyAI '{}': streamed position ({}, {}) outside the world (reach {}) was dropped",
                         gameObject().name, px, py, kNetPositionReach);
        if (pView) pView->streamErrorLogged = true;
        return;
    }
    verticalStick = static_cast<int16_t>(std::clamp<int>(aim, -90, 90));
    networkPosition = {px, py};
}

void EnemyAI::NetworkView(float dt) {
    // A position at the origin means none is known; the pool leaves it that way.
    if (networkPosition.x * networkPosition.x + networkPosition.y * networkPosition.y < 1e-10f) return;
    Vector3 p = transform().position();
    float d = networkPosition.x - p.x;
    if (std::fabs(d) >= kSeamDistance)
        if (CyclicSpace* cs = CyclicSpace::Instance(); cs && cs->mapEdgeLeft && cs->mapEdgeRight) {
            const float left = cs->mapEdgeLeft->transform().position().x;
            const float right = cs->mapEdgeRight->transform().position().x;
            // Moves the body by one map width, so it glides on over the seam instead of running
            // back across the map. With edges at -20 and 20, a body at 19 and a stream at -19, it
            // goes to -21 and the gap shrinks from 38 to 2.
            if (std::fabs(networkPosition.x - left) < kSeamDistance) p.x = left + (p.x - right);
            else if (std::fabs(networkPosition.x - right) < kSeamDistance) p.x = right + (p.x - left);
            d = networkPosition.x - p.x;
        }
    Vector2 to = networkPosition;
    Vector2 at{p.x, p.y};
    Vector2 gap = to - at;
    if (std::fabs(d) < kJumpDistance) {
        const float r = static_cast<float>(net_->SendRate());
        const float m = followPace_.get(app());
        // Divides the gap by the distance covered in m * r parts of a second and speeds up to
        // match: at speed 2 and m * r of 10 that distance is 0.2, so a gap of 0.5 gives 2.5 times
        // the pace. The limits keep it from dropping below walking speed or racing beyond five
        // times.
        const float pace = speed > 0 && m * r > 0 ? std::clamp(std::fabs(d) / (speed / (m * r)), 1.0f, 5.0f) : 1.0f;
        const float step = dt * pace * speed * multipleSpeedBuff;
        const float len = gap.magnitude();
        // Lands exactly on the point when the step would overshoot, and avoids dividing by a gap
        // of zero.
        if (len <= step || len < 1e-6f) at = to;
        else at = at + gap * (step / len);
    } else {
        at = to;
    }
    placeAt({at.x, at.y, 0});
    if (std::fabs(d) > 0.01f) {
        // The first moving frame only lifts the halt; the walk animation starts with the next.
        if (stop_) {
            stop_ = false;
            return;
        }
        bool forward = (d < 0 && !facingRight) || (d >= 0 && facingRight);
        playBody(forward ? Body::Walk : Body::WalkBackward);
    } else if (verMob == kSniper) {
        playBody(Body::Idle);
    }
}

// ---- death ----

void EnemyAI::Dead() {
    placedPending_ = false;
    gameObject().SetActive(true);
    isDead = true;
    if (coll) coll->setEnabled(false);
    if (AtackScript) AtackScript->setOn(false);
    if (GameObject* w = weapons.get()) w->SetActive(false);
    // Only fades the label here. DeadCur frees it three seconds later, so another enemy can't take
    // it while it disappears.
    if (GameObject* l = nicknameTxt.get())
        if (auto* a = l->GetComponent<Animator>()) a->PlayFromStart("Disappear", 0);
    if (PlayerData* pd = gameObject().GetComponent<PlayerData>(); pd && pd->nicknameAnime)
        pd->nicknameAnime->PlayFromStart("Disappear", 0);
    if (isBoss)
        if (MatchState* gm = MatchState::inst(); gm && gm->bossNicknameOutline)
            if (auto* a = gm->bossNicknameOutline->GetComponent<Animator>()) a->PlayFromStart("Disappear", 0);
    // Any of these running on would disturb the dead body: the spawn wait, for one, would clear
    // stop_. The death sequence is in the list too, so a repeated call restarts it instead of
    // running two.
    for (CoroutineHandle* h : {&waitBeforeAttack, &waitAfterAttack, &bulletAtackInst, &slowingOnBuff, &spawnWait_,
                               &commit_, &reload_, &dead_})
        StopCoroutine(*h);
    recovery_.on = false;
    isAtack = false;
    isMovingInCurVector = false;
    SetActiveWeapons(0);
    botGun = 0;
    playBody(Body::BotDie);
    if (Animator* a = animator.get()) a->Play(isPlayerAI ? "BotDie Tagilla" : "BotDie", 1);
    if (ParticleSystem* e = explosionPS.get()) e->Play();
    // Disabled until DeadCur turns it on again after three seconds.
    if (pView) pView->setEnabled(false);
    dead_ = StartCoroutine(DeadCur());
}

Routine EnemyAI::DeadCur() {
    // The gun's sound stops after 1 second, the label and the view come free after 3, and the body
    // returns to the pool after 3.83.
    stop_ = true;
    co_await WaitForSeconds{1};
    if (AudioSource* s = WeaponsAS.get()) s->Stop();
    co_await WaitForSeconds{2};
    releaseLabel();
    if (!isPlayerAI)
        if (Animator* a = animator.get()) a->Play("Faded", 1);
    if (pView) pView->setEnabled(true);
    co_await WaitForSeconds{0.83f};
    transform().setPosition(kPoolPosition);
    // Back to the origin, which NetworkView ignores, so a follower is not drawn to the place of
    // death.
    networkPosition = {};
    isReadyForSpawn = true;
    dead_ = {};
    gameObject().SetActive(false);
}

}  // namespace bw
