/*
 * Runs an enemy's shooting and its taking of damage, from the shot to the kill reward. BulletAtack
 * waits, aims and sends a shot that Fire replays on the peers, each launching its own bullet;
 * reloads and gun changes likewise split into a deciding part and a replayed part. Incoming damage
 * enters at Hit, passes through takeHit, which lowers HP, and then answerHit, which either kills
 * the enemy through die or slows it. A time freeze separates those two halves, so HP may already
 * be below 1 while the death still waits. Two separate speed factors are slowed and climb back to
 * 1: multipleSpeed in recover, multipleSpeedBuff in a routine.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "arena/ArenaEvents.hpp"
#include "arena/BossAI.hpp"
#include "arena/EnemyAI.hpp"
#include "arena/EnemyKinds.hpp"
#include "combat/Bullet.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/CinematicManager.hpp"
#include "combat/CombatEvents.hpp"
#include "combat/Hits.hpp"
#include "combat/MatchState.hpp"
#include "combat/PlayerData.hpp"
#include "core/GameEnums.hpp"
#include "core/NetMessages.hpp"
#include "core/RoomMode.hpp"
#include "core/Weapon.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/ParticleSystem.hpp"
#include "platform/audio/AudioClips.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/Events.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Math.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetView.hpp"
#include "progression/DailyQuests.hpp"
#include "progression/RemoteConfig.hpp"

namespace bw {

namespace {

// The gun whose burst is three shots: BulletAtack starts itself twice more for it.
constexpr int kTripleGun = 10;
// Fire launches this gun's bullets without ejecting a shell.
constexpr int kNoShellGun = 12;

// Wait before the shot, by weapon category; a category not listed has none beyond the small random
// part BulletAtack adds.
float preFireDelay(WeaponCategory c) {
    switch (c) {
        case WeaponCategory::SR: return 1.1f;
        case WeaponCategory::HeavySR: return 1.6f;
        case WeaponCategory::Gauss: return 1.2f;
        default: return 0;
    }
}

// The gun pivot's angle as its rotation quaternion gives it, in degrees.
float pivotAngle(const GameObject* pivot) {
    // Twice the quaternion's z, the sine of half the angle, comes close to the angle itself: 30
    // degrees reads as about 29.7 and 90 as about 81.
    return pivot ? 2 * pivot->transform().localRotationQuatZ() * Mathf::Rad2Deg : 0;
}

int16_t nearest(double v) { return Hits::toShort(v); }

}  // namespace

void EnemyAI::deserializeGunfire(const FieldReader& f) {
    BW_READ_FIELDS(f, gunsFire, gunsRecharge, hits, gunPoints, gunShellPoints);
    std::vector<GameObject*> shells;
    // The field holds objects, while Fire needs their particle systems. A missing one is kept as
    // nullptr, so that the index stays bullet kind - 1.
    if (f.read("BulletShellPS", shells))
        for (GameObject* g : shells) BulletShellPS.push_back(g ? g->GetComponent<ParticleSystem>() : nullptr);
}

// ---- the burst ----

Routine EnemyAI::BulletAtack(uint8_t, float fireRate, float accuracy, int16_t, uint8_t) {
    // Kind 6 is the one non-boss kind that doesn't get stop_ raised for the burst; a boss's stop_
    // is left as it was.
    if (!isBoss) stop_ = verMob != 6;
    isAtack = true;
    // The weapon table is indexed by the gun id itself, while the gun objects, sounds and points
    // use id - 1. Id 0 counts as no gun here.
    const Weapon* w = gunsData && botGun > 0 && static_cast<size_t>(botGun) < gunsData->size()
                          ? &(*gunsData)[static_cast<size_t>(botGun)]
                          : nullptr;
    if (!w) {
        isAtack = false;
        co_return;
    }
    // An SR in single play waits 1.1 * 1.5 = 1.65, give or take 0.1. A category without a delay
    // gets just the random part, and when that comes out negative there is no wait at all.
    float delay = preFireDelay(w->weaponCategory) * (singleplay() ? 1.5f : 1.0f) + app().random().Range(-0.1f, 0.1f);
    // A boss halves the Gauss delay and skips the others. For the rest, fireRate is the pause
    // after the shot, stretched by 1.6, or by 2 behind a raised shield; a rate of 0 stays 0, which
    // the triple gun's extra shots rely on.
    if (isBoss) delay = w->weaponCategory == WeaponCategory::Gauss ? delay * 0.5f : 0;
    else fireRate *= shieldShown() ? 2.0f : 1.6f;
    if (delay > 0) co_await WaitForSeconds{delay};

    // Looked up after the wait, because the target may have gone or changed during it; the range
    // is then checked against where both stand now.
    Entity* t = targetEntity.get();
    if (!t) {
        isAtack = false;
        co_return;
    }
    Vector3 tp = t->transform().position(), p = transform().position();
    if (std::hypot(tp.x - p.x, tp.y - p.y) > attackRange) {
        isAtack = false;
        co_return;
    }
    const bool critical = w->weaponCategory != WeaponCategory::Gauss && app().random().Range(0, 16) == 0;
    const float s = app().random().Range(-accuracy, accuracy);
    const float g = pivotAngle(weapons.get());
    // The direction is linear in the pivot's angle, not a unit vector: at 0 degrees it is
    // (-facingLeftInt, 0), at 45 (-0.5 * facingLeftInt, 0.5). The random spread goes into y alone.
    const float dirX = (std::fabs(g) / 90 - 1) * static_cast<float>(facingLeftInt);
    const float dirY = s + g / 90;
    const Vector3 at = muzzle(botGun);
    // The rolled spread and critical travel with the call, so the peers launch the same shot
    // instead of rolling their own.
    if (pView) pView->RPC(Calls::Fire, RpcTarget::All, at, dirX, dirY, critical, facingRight);

    if (botGun == kTripleGun) {
        // Marks an extra shot, started below with a rate of 0. Once fired it ends here, leaving
        // the pause, isAtack and WaitAfterAttack to the call that started it.
        if (fireRate <= 0) co_return;
        co_await WaitForSeconds{0.088f};
        StartCoroutine(BulletAtack(0, 0, accuracy, 0, 0));
        co_await WaitForSeconds{0.048f};
        StartCoroutine(BulletAtack(0, 0, accuracy, 0, 0));
        // Follows the extra shots, started 0.088 and 0.136 seconds after the first.
        co_await WaitForSeconds{fireRate * 2};
    } else {
        co_await WaitForSeconds{fireRate};
    }
    isAtack = false;
    WaitAfterAttack();
    if (verMob <= 5) stop_ = false;
}

// Replays one shot on the receiving peer: animation, sound, ammo, bullet and shell. Position and
// direction come from the caller; weapon, damage and team are this peer's own.
void EnemyAI::Fire(Vector3 position, float directionX, float directionY, bool isCritical, bool facingRightAtShot,
                   const NetMessageInfo& info) {
    // Gun 0 has no entry in the lists below, which are indexed by id - 1.
    if (botGun <= 0) return;
    // Checked before anything changes, so a dropped shot costs no ammo and makes no sound. A NaN
    // direction would otherwise be carried into the bullet.
    if (!netPositionOk(position.x, position.y) || !std::isfinite(directionX) || !std::isfinite(directionY)) {
        Log::Warning("EnemyAI '{}': a shot from ({}, {}) was dropped: outside the world (reach {})", gameObject().name,
                     position.x, position.y, kNetPositionReach);
        return;
    }
    // The age of the shot, handed to the bullet. The absolute value keeps it from going negative
    // when the two clocks disagree.
    const float lag = static_cast<float>(std::fabs(NetClient::of(app()).Time() - info.SentServerTime));
    gameObject().SetActive(true);
    const Weapon* w = gunsData && static_cast<size_t>(botGun) < gunsData->size() ? &(*gunsData)[static_cast<size_t>(botGun)] : nullptr;
    if (!w) return;
    if (Animator* a = gunsAnime[static_cast<size_t>(botGun) - 1]) a->PlayFromStart("Fire", 0);
    if (AudioSource* as = WeaponsAS.get()) {
        as->pitch = app().random().Range(0.965f, 1.035f) - (w->typeBullet == 5 ? 0.05f : 0.0f);
        if (static_cast<size_t>(botGun) <= gunsFire.size()) as->PlayOneShot(gunsFire[static_cast<size_t>(botGun) - 1]);
    }
    // Counted where the shot is replayed, not in BulletAtack, so each peer that receives it lowers
    // its own count.
    curAmmo = static_cast<int16_t>(curAmmo - 1);
    // Integer division drops the half: an eased 25 becomes 12.
    const int16_t damage = eased() ? static_cast<int16_t>(w->damage / 2) : w->damage;
    Bullet::Shot shot{&gameObject(), position, {directionX, directionY, 0}, w->typeBullet, damage,
                      static_cast<float>(w->bulletSpeed), facingRightAtShot, isCritical, gameObject().name, teamID, lag};
    GameObject* flash = FlashPos && FlashPos->activeInHierarchy() ? FlashPos.get() : nullptr;
    if (!Bullet::Launch(app(), shot, flash)) return;
    const uint8_t kind = w->typeBullet;
    // Shells exist for bullet kinds 1 to 3 at most. The lower bound also keeps kind - 1 from
    // wrapping round to a huge index.
    if (kind >= 4 || botGun == kNoShellGun || kind < 1 || kind > BulletShellPS.size()) return;
    if (ParticleSystem* shell = BulletShellPS[kind - 1u]) {
        // A gun without a listed point ejects from the origin of the pivot.
        Vector2 sp = static_cast<size_t>(botGun) <= gunShellPoints.size() ? gunShellPoints[static_cast<size_t>(botGun) - 1] : Vector2{};
        GameObject* pivot = weapons.get();
        shell->transform().setPosition(pivot ? pivot->transform().TransformPoint({sp.x, sp.y, 0})
                                             : transform().TransformPoint({sp.x, sp.y, 0}));
        shell->Play();
    }
}

// ---- reload and guns ----

Routine EnemyAI::ReloadWeapon() {
    // The count is set to -1 before the wait and gets the full magazine after it.
    curAmmo = -1;
    if (pView) pView->RPC(Calls::reloadWeaponRPC, RpcTarget::All);
    // The reload lasts as long as its sound, so the refill falls at the end of the clip; a gun
    // without one refills after a zero wait.
    float length = botGun >= 1 && static_cast<size_t>(botGun) <= gunsRecharge.size()
                       ? AudioClips::length(app(), gunsRecharge[static_cast<size_t>(botGun) - 1])
                       : 0.0f;
    co_await WaitForSeconds{length};
    curAmmo = maxAmmoPerMagazine;
    if (!isBoss) stop_ = verMob != 6;
    reload_ = {};
}

// Plays the sound and animation of a reload. Ammo is not touched here: the peer running
// ReloadWeapon refills its own.
void EnemyAI::reloadWeaponRPC() {
    gameObject().SetActive(true);
    if (botGun <= 0) return;
    const Weapon* w = gunsData && static_cast<size_t>(botGun) < gunsData->size() ? &(*gunsData)[static_cast<size_t>(botGun)] : nullptr;
    if (AudioSource* as = WeaponsAS.get()) {
        as->pitch = app().random().Range(0.96f, 1.04f) - (w && w->typeBullet == 5 ? 0.1f : 0.0f);
        if (static_cast<size_t>(botGun) <= gunsRecharge.size()) as->PlayOneShot(gunsRecharge[static_cast<size_t>(botGun) - 1]);
    }
    if (Animator* a = gunsAnime[static_cast<size_t>(botGun) - 1]) a->PlayFromStart("reload", 0);
}

void EnemyAI::sendSwitchGun(int gun) {
    if (!pView) {
        SwitchGun(static_cast<uint8_t>(gun));
        return;
    }
    // The earlier stored call goes first, so that a peer joining later gets the current gun and
    // not the whole sequence of switches.
    NetClient::of(app()).RemoveStoredCalls(*pView, Calls::SwitchGun);
    pView->RPC(Calls::SwitchGun, RpcTarget::AllStored, static_cast<uint8_t>(gun));
}

void EnemyAI::SwitchGun(uint8_t itemID) {
    gameObject().SetActive(true);
    // Refused before anything but the object's active state changes, so gun, magazine and visuals
    // stay in agreement.
    if (!gunsData || itemID >= gunsData->size()) {
        Log::Warning("EnemyAI '{}': gun {} is not in the weapon table; kept gun {}", gameObject().name, itemID, botGun);
        return;
    }
    SetActiveWeapons(itemID);
    botGun = itemID;
    maxAmmoPerMagazine = EnemyKinds::Of(app()).magazineOf(itemID, maxAmmoPerMagazine);
    // A changed gun comes with a full magazine.
    curAmmo = maxAmmoPerMagazine;
}

// ---- hits ----

void EnemyAI::Hit(int16_t damage, std::string NicknameOfOwnerHit, uint8_t IDofAtack, bool isCritical) {
    gameObject().SetActive(true);
    // Most hits come outside a time freeze: taken and answered at once, with no routine to wait in.
    MatchState* gm = MatchState::inst();
    // An inactive or dead enemy also takes the routine path below.
    if (!(gm && gm->freezeTime) && gameObject().activeInHierarchy() && alive()) {
        // The attacker is known by name alone; enemies are searched first, and players just when
        // no enemy matches.
        Entity* byEnemy = Hits::enemyNamed(NicknameOfOwnerHit);
        PlayerData* byPlayer = byEnemy ? nullptr : Hits::playerNamed(NicknameOfOwnerHit);
        // takeHit may halve the damage, and the answer must use what was really taken off.
        damage = takeHit(damage, IDofAtack, byPlayer);
        answerHit(damage, byEnemy, byPlayer, NicknameOfOwnerHit, isCritical);
        return;
    }
    StartCoroutine(HitCoroutine(damage, std::move(NicknameOfOwnerHit), IDofAtack, isCritical));
}

// Health drops at once and the answer waits out the freeze, polled every 0.1 seconds. The attacker
// is held by Ref across the wait, since it may be destroyed meanwhile.
Routine EnemyAI::HitCoroutine(int16_t damage, std::string attacker, uint8_t IDofAtack, bool isCritical) {
    Entity* byEnemy = Hits::enemyNamed(attacker);
    PlayerData* byPlayer = byEnemy ? nullptr : Hits::playerNamed(attacker);
    Ref<Entity> enemyRef(byEnemy);
    Ref<PlayerData> playerRef(byPlayer);
    damage = takeHit(damage, IDofAtack, byPlayer);
    while (MatchState::inst() && MatchState::inst()->freezeTime) co_await WaitForSeconds{0.1f};
    answerHit(damage, enemyRef.get(), playerRef.get(), attacker, isCritical);
}

int16_t EnemyAI::takeHit(int16_t damage, uint8_t IDofAtack, PlayerData* byPlayer) {
    if (AudioSource* as = CharacterAS.get()) {
        as->pitch = app().random().Range(0.95f, 1.05f);
        // Attack 0 plays the second clip, the punch by default, and the others the first.
        size_t clip = IDofAtack == 0 ? 1 : 0;
        if (clip < hits.size()) as->PlayOneShot(hits[clip]);
    }
    if (IDofAtack == 3) {
        // The previous chill must stop first, or two routines would both step multipleSpeedBuff.
        // The new slow-down uses the full damage: 90 gives 0.15 + 0.1 = 0.25.
        StopCoroutine(slowingOnBuff);
        slowingOnBuff = StartCoroutine(SlowingOnBuff(static_cast<float>(damage) / 90.0f * 0.15f + 0.1f));
        // Damage is halved unless the enemy is already chilled to near the 0.5 floor, where it
        // counts in full.
        if (multipleSpeedBuff > 0.55f) damage = static_cast<int16_t>(damage / 2);
    }
    HP = Hits::toShort(static_cast<double>(HP) - damage);
    // Summed per player, for die to share out the boss reward by.
    if (dynamic_cast<BossAI*>(this) && byPlayer && byPlayer->characterControl)
        byPlayer->characterControl->damageDealtToBoss += damage;
    return damage;
}

void EnemyAI::answerHit(int16_t damage, Entity* byEnemy, PlayerData* byPlayer, const std::string& attacker,
                        bool isCritical) {
    if (HP < 1) {
        // Several hits during one freeze can each find HP below 1 afterwards; isDead lets just the
        // first of them pay out.
        if (!isDead) die(byEnemy, byPlayer, attacker, isCritical, damage);
        return;
    }
    if (isDead) return;
    // An enemy without a target turns on whoever hit it, but in single play not on another enemy.
    if (decides() && !isTarget) {
        Entity* by = byEnemy ? byEnemy : (byPlayer ? static_cast<Entity*>(byPlayer->characterControl) : nullptr);
        if (by && !(byEnemy && singleplay())) {
            targetEntity = by;
            targetTransform = &by->gameObject();
            isTarget = !by->isDead;
        }
    }
    // The division is between integers, so damage under 100 adds nothing: a plain hit of 99 slows
    // by 0.2, one of 250 by 2.2.
    SlowingOnHit((isCritical ? 0.6f : 0.2f) + static_cast<float>(damage / 100));
    showDamage(damage, isCritical ? 0.76f : 0);
    if (Animator* a = animator.get()) a->PlayFromStart("Hit", 1);
}

// Only the deciding peer announces the death, while the rewards below are worked out wherever this
// runs.
void EnemyAI::die(Entity* byEnemy, PlayerData* byPlayer, const std::string& attacker, bool isCritical, int16_t damage) {
    isDead = true;
    if (decides()) {
        if (pView) {
            // Leaves a single stored Dead for peers that join later.
            NetClient::of(app()).RemoveStoredCalls(*pView, Calls::Dead);
            pView->RPC(Calls::Dead, RpcTarget::AllStored);
        } else {
            Dead();
        }
    }
    MatchState* gm = MatchState::inst();
    const float drop = RemoteConfig::Get(RemoteFloat::GlobalMobsDrop);
    // Half of what the enemy carried is the base of each reward below.
    int16_t a = nearest(money * 0.5);
    const bool boss = dynamic_cast<BossAI*>(this) != nullptr;
    if (boss && gm) {
        for (PlayerData* pd : gm->players) {
            if (!pd || !pd->characterControl) continue;
            // The share of the boss's starting health this player took off, capped at 1.5; the
            // floor of 1 avoids dividing by zero. With 600 of 1000, complexity 100 and a drop of
            // 1, the player gets 60 score and 210 money on top of the base.
            float b = std::clamp(static_cast<float>(pd->characterControl->damageDealtToBoss) /
                                     static_cast<float>(std::max<int16_t>(HPOnSpawn, 1)),
                                 0.0f, 1.5f);
            pd->setScore(nearest(pd->Score() + static_cast<double>(nearest(b * complexity))));
            pd->setMoney(pd->Money() + a + nearest(b * complexity * 3.5 * drop));
        }
    } else if (byEnemy) {
        a = nearest(a + static_cast<double>(nearest(drop * complexity)));
        byEnemy->money = nearest(static_cast<double>(byEnemy->money) + a);
    } else if (byPlayer) {
        float k = 1.5f;
        if (gm && !gm->singleplay) {
            const int m = byPlayer->Money();
            // Outside single play, poorer players earn more per kill. Holding 300 gives 2, so base
            // 10, complexity 20 and a drop of 1 make 10 + 40 = 50.
            k = m > 800 ? 0.7f : m > 500 ? 1.0f : m > 160 ? 2.0f : 3.0f;
        }
        a = nearest(a + static_cast<double>(nearest(drop * k * complexity)));
        byPlayer->setScore(nearest(byPlayer->Score() + static_cast<double>(complexity)));
        const bool halves = roomMode(app()) == GameMode::Wingman && byPlayer->HaveATeammate();
        // The split applies to this payment alone; a stays whole for the teammate's half, the
        // event and the popup below.
        byPlayer->setMoney(byPlayer->Money() + (halves ? a / 2 : a));
    }
    if (!boss && gm && gm->myPlayerData && gm->myCharacterControl && (byEnemy || byPlayer)) {
        const int killerTeam = byEnemy ? byEnemy->TeamID() : byPlayer->TeamID();
        // Each device pays its own player half when someone else on the team made the kill.
        if (byPlayer != gm->myPlayerData && killerTeam == gm->myCharacterControl->TeamID())
            gm->myPlayerData->setMoney(gm->myPlayerData->Money() + a / 2);
    }
    if (CinematicManager::inst() && (byEnemy || byPlayer)) {
        // A staged scene ranks bots by their player data as well: a bot's kill goes there too (a soldier's
        // reward above already did).
        if (PlayerData* pd = byEnemy ? byEnemy->gameObject().GetComponent<PlayerData>() : nullptr)
            pd->setMoney(pd->Money() + a);
        raiseEvent(RankingChanged{false});
    }
    raiseEvent(EnemyDied{this, attacker, verMob, a});

    // From here on, just the device of the player who made the kill counts it and shows the
    // popups.
    if (!gm || !gm->myPlayerData || gm->myPlayerData->nickname != attacker) return;
    gm->myPlayerData->countOfMobsKills += 1;
    if (gm->curretTime <= 30) gm->countOfMobsKillsQuest3 += 1;
    DailyQuests::EnemyKilled(isBoss);
    showDamage(damage, 0.24f + (isCritical ? 0.66f : 0.0f));
    showMoney(std::clamp<int>(a, 6, 50));
}

void EnemyAI::showDamage(int16_t damage, float greenLoss) {
    Vector3 p = transform().position();
    Hits::damagePopup(app(), {p.x + static_cast<float>(facingRightInt) * 0.05f, p.y + 0.6f, 0}, damage, greenLoss);
}

void EnemyAI::showMoney(int burst) {
    Vector3 p = transform().position();
    Hits::moneyPopup(app(), {p.x + static_cast<float>(facingRightInt) * 0.05f, p.y + 0.35f, 0}, burst);
}

// ---- slow-downs ----

void EnemyAI::SlowingOnHit(float minus) {
    // A new hit starts the climb over from where the last one left it.
    float bound = -2;
    // A floor for multipleSpeed: -2 for ordinary enemies, higher for a boss, so that heavy hits
    // slow it less.
    if (isBoss) bound = singleplay() ? -0.9f : 0.4f;
    multipleSpeed = std::max(bound, multipleSpeed - minus);
    recovery_.on = true;
    recovery_.from = app().time().fixedStepCount;
    recovery_.steps = multipleSpeed < 0.4f ? 70 : 40;
    recovery_.done = 0;
    // Equal steps back to 1: a drop to 0.8 climbs in 40 steps of 0.005, a drop to 0.3 in 70 of
    // 0.01.
    recovery_.step = (1 - multipleSpeed) / static_cast<float>(recovery_.steps);
}

void EnemyAI::recover() {
    // At the end of this enemy's FixedUpdate: nothing reads multipleSpeed between there and the fixed step's
    // routines, where the climb used to be stepped, and nothing hits an enemy in between.
    if (!recovery_.on) return;
    // Counted from the fixed step of the hit, so a hit in this very step waits for the next one,
    // and skipped steps are made up in the loop.
    const int64_t passed = app().time().fixedStepCount - recovery_.from;
    while (recovery_.done < recovery_.steps && recovery_.done < passed) {
        multipleSpeed += recovery_.step;
        ++recovery_.done;
    }
    // One step after the last, the exact 1 removes the rounding error of the sums.
    if (passed > recovery_.steps) {
        multipleSpeed = 1;
        recovery_.on = false;
    }
}

// Disabling the component alone, with its object still active, leaves the climb running.
void EnemyAI::OnDisable() {
    // Turning the object off stops its routines; the climb stops with them, where it is.
    if (!gameObject().activeInHierarchy()) recovery_.on = false;
}

Routine EnemyAI::SlowingOnBuff(float minus) {
    // Repeated chills add up from the current value, down to 0.5. From 1, a minus of 0.25 gives
    // 0.75, which climbs back in 80 steps of 0.003125.
    multipleSpeedBuff = std::max(0.5f, multipleSpeedBuff - minus);
    const float value = multipleSpeedBuff;
    const int n = value < 0.8f ? 80 : 25;
    const float step = (1 - value) / static_cast<float>(n);
    ParticleSystem* fx = freezeEffect.get();
    if (fx) fx->emission.enabled = true;
    // Adding minus back gives the value before this chill, unless the floor cut it. Near 1 the
    // enemy was not yet chilled, so the effect opens with a burst held for one fixed step.
    if (value + minus > 0.95f) {
        if (fx) {
            fx->emission.rateOverTime = 20;
            fx->emission.rateOverDistance = 80;
            fx->Play();
        }
        co_await WaitForFixedUpdate{};
    }
    for (int i = 0; i < n; ++i) {
        multipleSpeedBuff += step;
        // Fetched again after each wait, as the effect may be gone by then. Its rates shrink with
        // the remaining slow-down.
        if ((fx = freezeEffect.get())) {
            fx->emission.rateOverTime = std::fabs(multipleSpeedBuff - 1) * 14;
            fx->emission.rateOverDistance = std::fabs(multipleSpeedBuff - 1) * 10;
        }
        co_await WaitForFixedUpdate{};
    }
    // Reached only when no new chill stopped this routine; otherwise the next one goes on from the
    // value reached and the effect stays on.
    multipleSpeedBuff = 1;
    if ((fx = freezeEffect.get())) fx->emission.enabled = false;
}

}  // namespace bw
