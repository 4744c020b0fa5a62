/*
 * Carries a soldier through being hit, slowed, mended, killed and put back into the arena. A hit
 * goes through takeHit, which lowers the health, and answerHit, which shows the result and, when
 * the health has run out, sends the death call. DieMotherfucker settles the money and starts
 * dead(), which for the local soldier in a versus match leads to RandomSpawn; that sends the spawn
 * call, and Spawn and SpawnCur restore health, body and weapon. The steps share the health,
 * isDead, the collider switch and the two speed factors multipleSpeed and multipleSpeedBuff, which
 * scale walking speed. Many steps are routines, so state read before a wait may have changed after
 * it.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "combat/CameraFollow.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/CinematicManager.hpp"
#include "combat/Hits.hpp"
#include "combat/PlayerData.hpp"
#include "core/RoomMode.hpp"
#include "core/GameData.hpp"
#include "core/GameEnums.hpp"
#include "core/NetMessages.hpp"
#include "combat/MatchState.hpp"
#include "combat/SpawnArea.hpp"
#include "combat/WeaponPrices.hpp"
#include "platform/engine/Events.hpp"
#include "combat/MatchHud.hpp"
#include "combat/CombatEvents.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/ParticleSystem.hpp"
#include "platform/anim/SpriteRenderer.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/Math.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetRoom.hpp"
#include "platform/net/NetView.hpp"
#include "platform/physics2d/Collider2D.hpp"
#include "platform/physics2d/Physics2D.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/ui/Text.hpp"
#include "progression/GPGManager.hpp"
#include "progression/QuestHooks.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

namespace {

// bindHealthCalls registers the handlers under these names, and the death and spawn calls are sent
// under the same constants, so sender and receiver cannot drift apart.
constexpr std::string_view kHitCall = Calls::Hit;
constexpr std::string_view kDieCall = Calls::DieMotherfucker;
constexpr std::string_view kAddHPCall = Calls::AddHP;
constexpr std::string_view kSpawnCall = Calls::Spawn;
constexpr const char* kGameplayTutorial = "GameplayTutorial";

// Values of IDofAtack that get special treatment: a punch picks another sound, a blow another
// camera layer, and a freezing bullet slows the target. Other values take the default path.
constexpr uint8_t kPunch = 0;
constexpr uint8_t kBlow = 2;
constexpr uint8_t kFreezingBullet = 3;

constexpr float kSpawnPickEvery = 0.05f;  // real seconds between two tries of a spawn spot
// Length of the upward ray that tests a spawn spot. It is so short that it practically asks
// whether the point itself is covered.
constexpr float kSpawnProbe = 0.01f;
constexpr int kQuestOfTheLastSeconds = 6;  // kills in a match's last 30 s

}  // namespace

// pView is used here without a null check, so it has to be set before this runs.
void CharacterControl::bindHealthCalls() {
    pView->registerCall(kHitCall, this, &CharacterControl::Hit);
    pView->registerCall(kDieCall, this, &CharacterControl::DieMotherfucker);
    pView->registerCall(kAddHPCall, this, &CharacterControl::AddHP);
    pView->registerCall(kSpawnCall, this, &CharacterControl::Spawn);
}

void CharacterControl::deserializeHealth(const FieldReader& f) {
    BW_READ_FIELDS(f, armor, hits, freezeEffect);
}

// The health changes in this file go through here. Sums are made in int and clamped before
// narrowing: 30000 + 5000 is stored as 32767 instead of wrapping to a negative number. There is no
// floor at zero, so 120 damage on 100 health leaves -20, and callers test HP() > 0 rather than
// comparing with 0. The event is raised for the local soldier alone.
void CharacterControl::setHP(int value) {
    if (value < INT16_MIN || value > INT16_MAX) {
        Log::Warning("CharacterControl '{}': health {} does not fit 16 bits; clamped", gameObject().name, value);
        value = std::clamp(value, static_cast<int>(INT16_MIN), static_cast<int>(INT16_MAX));
    }
    hp_ = static_cast<int16_t>(value);
    if (isLocal())
        raiseEvent(HealthChanged{this});
}

Collider2D* CharacterControl::coll() const { return gameObject().GetComponent<Collider2D>(); }

// Without a price list a weapon counts as worth 0, so a death can still be settled.
int CharacterControl::priceOfWeapon(int gun) {
    WeaponPrices* shop = WeaponPrices::inst();
    return shop ? shop->priceOf(gun) : 0;
}

void CharacterControl::startBlockingAtack() { StartCoroutine(blockingAtack()); }

Routine CharacterControl::blockingAtack() {
    blockAtack = true;
    co_await WaitForSeconds{0.3f};
    blockAtack = false;
}

// ---- hits ----

void CharacterControl::Hit(int16_t damage, std::string NicknameOfOwnerHit, uint8_t IDofAtack, bool isCritical) {
    gameObject().SetActive(true);
    // This has to come before takeHit, since it looks at the health the soldier had before the
    // hit. With 295 health and 300 damage it passes here; afterwards the health would be -5 and
    // the test would fail.
    if (NicknameOfOwnerHit == NetClient::of(app()).NickName() && damage >= 300 && HP() >= 290)
        GPGManager::GetTheAchiv(GPGManager::achivOneShot);
    // Listeners get the damage as it was received; takeHit may still halve it for a freezing
    // bullet.
    raiseEvent(SoldierHit{this, NicknameOfOwnerHit, damage, IDofAtack, isCritical});
    // Most hits come outside a time freeze: taken and answered at once, with no routine to wait in.
    MatchState* gm = MatchState::inst();
    if (!(gm && gm->freezeTime) && gameObject().activeInHierarchy() && alive()) {
        // The returned value replaces the incoming one, so the number shown is the damage really
        // taken.
        damage = takeHit(damage, IDofAtack);
        answerHit(damage, NicknameOfOwnerHit, IDofAtack, isCritical);
        return;
    }
    StartCoroutine(HitCoroutine(damage, std::move(NicknameOfOwnerHit), IDofAtack, isCritical));
}

// The health drops at once, while the visible answer is held back and the freeze is polled every
// 0.1 s. The name is taken by value because the routine outlives its caller; a reference could
// dangle after the first wait.
Routine CharacterControl::HitCoroutine(int16_t damage, std::string NicknameOfOwnerHit, uint8_t IDofAtack,
                                       bool isCritical) {
    damage = takeHit(damage, IDofAtack);
    // Whatever a hit shows waits for the end of a time freeze.
    while (MatchState* gm = MatchState::inst()) {
        if (!gm->freezeTime) break;
        co_await WaitForSeconds{0.1f};
    }
    answerHit(damage, NicknameOfOwnerHit, IDofAtack, isCritical);
}

// Plays the hit sound, applies the freezing slow-down and subtracts the health, then returns the
// damage after any halving. It does not look at whether the soldier died; that is left to
// answerHit.
int16_t CharacterControl::takeHit(int16_t damage, uint8_t IDofAtack) {
    AudioSource* body = CharacterAS.get();
    if (body) body->pitch = app().random().Range(0.95f, 1.05f);
    // A punch uses the second clip if there is one; other attacks, and a punch with a single clip,
    // use the first. The size test below covers an empty list.
    const size_t clip = IDofAtack == kPunch && hits.size() > 1 ? 1 : 0;
    if (body && clip < hits.size() && !hits[clip].empty()) body->PlayOneShot(hits[clip]);
    if (IDofAtack == kFreezingBullet) {
        // The running slow-down is stopped first, or two routines would both keep raising
        // multipleSpeedBuff. Stopping leaves the factor where it was, so the next routine
        // subtracts from there and repeated bullets add up. The amount grows with damage: 90 gives
        // 90 / 90 * 0.15 + 0.1 = 0.25.
        StopCoroutine(slowingOnBuff);
        slowingOnBuff = StartCoroutine(SlowingOnBuff(static_cast<float>(damage) / 90.0f * 0.15f + 0.1f));
        // While the factor is above 0.55 the bullet does half damage, rounded down, so 45 becomes
        // 22. Close to the 0.5 floor of SlowingOnBuff it does full damage.
        if (multipleSpeedBuff > 0.55f) damage = static_cast<int16_t>(damage / 2);
    }

    setHP(HP() - damage);
    return damage;
}

// Expects the health to be lowered already. It chooses between a damage number and a death, then
// starts the hit animation, the camera shake and the regeneration.
void CharacterControl::answerHit(int16_t damage, const std::string& NicknameOfOwnerHit, uint8_t IDofAtack,
                                 bool isCritical) {
    if (HP() > 0 && damage > 100) {
        // As with the freezing slow-down, one routine at a time may drive multipleSpeed, so the
        // earlier one is stopped before its successor starts.
        StopCoroutine(slowingOnHit);
        slowingOnHit = StartCoroutine(SlowingOnHit(isCritical ? 0.8f : 0.4f));
    }

    // A soldier that is already dead also takes this branch, which keeps a late hit from sending a
    // second death call.
    if (HP() > 0 || isDead) {
        if (!isLocal()) showDamageNumber(damage, isCritical ? 0.76f : 0);
    } else if (Hits::decidesDeath(app(), pView)) {
        // The death goes out as a call to all clients, so that each settles it through
        // DieMotherfucker. Without a network view the same method is called directly.
        if (pView) pView->RPC(kDieCall, RpcTarget::All, damage, NicknameOfOwnerHit, isCritical);
        else DieMotherfucker(damage, NicknameOfOwnerHit, isCritical);
    }

    // isDead is read afresh because the direct call above may just have set it; the hit animation
    // must not cover the death animation.
    if (!isDead) {
        if (Animator* a = bodyAnimator()) a->Play("idle", 2);
        StartCoroutine(bodyAfterFrame("Hit", 2));
    }

    if (plChar == 1) StartCoroutine(ReloadSkill(1, 1, false));

    MatchState* gm = MatchState::inst();
    if (isLocal() && !(gm && gm->freezeTime)) {
        int layer = IDofAtack == kBlow ? 3 : 2;
        playCamera("idle", layer);
        // The lambda has no captures on purpose: its arguments are copied into the routine's
        // frame, while captures would live in the temporary lambda object, which is gone before
        // the wait ends.
        StartCoroutine([](CharacterControl* self, int layer) -> Routine {
            co_await WaitForEndOfFrame{};
            self->playCamera(layer == 3 ? "Blow" : "Hit", layer);
        }(this, layer));
    }

    if (!isDead) StartCoroutine(Heal());
}

void CharacterControl::showDamageNumber(int16_t damage, float greenLoss) {
    Vector3 p = transform().position();
    Hits::damagePopup(app(), {p.x + static_cast<float>(facingRightInt) * 0.05f, p.y + 0.7f, 0}, damage, greenLoss);
}

void CharacterControl::showMoneyPopUp(int burst) {
    Vector3 p = transform().position();
    Hits::moneyPopup(app(), {p.x, p.y + 0.4f, 0}, burst);
}

// No upper limit applies here except the 16-bit range in setHP, so health may rise above the
// regeneration limit.
void CharacterControl::AddHP(int16_t amount) {
    gameObject().SetActive(true);
    setHP(HP() + amount);
}

// ---- regeneration and slow-downs ----

Routine CharacterControl::Heal() {
    // Each call takes a new number, and an older routine that finds the counter changed after its
    // wait ends itself. That way several hits in a row leave one routine mending, and the opening
    // delay starts again with the latest hit.
    int generation = ++checkOnHeal;
    co_await WaitForSeconds{HP() < 100 ? 0.8f : 2.0f};
    while (HP() < kRegenerationLimit) {
        // Time per health point is x / 200 s: 0.05 s when low or under the golden apple, 0.1 s in
        // the middle range, 0.275 s above it. It is worked out anew for each point, so mending
        // slows down as the health passes 60 and 120.
        float x = (isUnderGoldenApple || HP() < 60) ? 10.0f : (isInInviz || HP() < 120) ? 20.0f : 55.0f;
        co_await WaitForSeconds{x / 200.0f};
        // A dead soldier does not mend; the spawn gives it its health back.
        if (generation != checkOnHeal || isDead) co_return;
        setHP(HP() + 1);
    }
}

Routine CharacterControl::SlowingOnHit(float minus) {
    // From full speed the factor drops to 0.7 whatever minus is; a further hit during the
    // slow-down subtracts minus, so 0.7 - 0.4 gives 0.3. The exact comparison with 1 works because
    // the routine ends by storing exactly 1.
    multipleSpeed = multipleSpeed == 1.0f ? 0.7f : std::max(multipleSpeed - minus, 0.0f);
    int n = multipleSpeed < 0.7f ? 50 : 25;
    // The factor 1.4 makes the recovery quicker than the step count suggests. From 0.7 the step is
    // 0.3 / 25 * 1.4 = 0.0168, so 1 is passed at the 18th of 25 steps, and the last line brings
    // the value back to 1.
    float step = (1 - multipleSpeed) / static_cast<float>(n) * 1.4f;
    co_await WaitForFixedUpdate{};
    for (int i = 0; i < n; ++i) {
        multipleSpeed += step;
        co_await WaitForFixedUpdate{};
    }
    multipleSpeed = 1;
}

Routine CharacterControl::SlowingOnBuff(float minus) {
    // The factor does not go below 0.5, and a deeper slow-down takes 60 physics steps instead of
    // 25 to wear off. From 1 with minus 0.25 it starts at 0.75 and climbs by 0.25 / 60 per step.
    multipleSpeedBuff = std::max(multipleSpeedBuff - minus, 0.5f);
    int n = multipleSpeedBuff < 0.8f ? 60 : 25;
    float step = (1 - multipleSpeedBuff) / static_cast<float>(n);
    ParticleSystem* frost = freezeEffect.get();
    if (frost) frost->emission.enabled = true;
    // Adding minus back gives the factor from before the hit, unless the floor cut it. 0.75 + 0.25
    // = 1 means the soldier was not slowed, so the emitter is started; from 0.75 down to 0.5 the
    // sum is 0.75 and the running emitter is left alone.
    if (multipleSpeedBuff + minus > 0.95f) {
        if (frost) {
            frost->emission.rateOverTime = 20;
            frost->Play();
        }
        co_await WaitForFixedUpdate{};
    }
    for (int i = 0; i < n; ++i) {
        multipleSpeedBuff += step;
        // The emitter is fetched again after each wait, since it may have gone meanwhile. Its rate
        // fades with the slow-down: 0.25 * 14 = 3.5 at a factor of 0.75, and 0 at full speed.
        if ((frost = freezeEffect.get())) frost->emission.rateOverTime = std::fabs(multipleSpeedBuff - 1) * 14;
        co_await WaitForFixedUpdate{};
    }
    multipleSpeedBuff = 1;
    if ((frost = freezeEffect.get())) {
        frost->emission.enabled = false;
        frost->Stop();
    }
}

// ---- death ----

void CharacterControl::DieMotherfucker(int16_t damage, std::string NicknameOfOwnerHit, bool isCritical) {
    gameObject().SetActive(true);
    setHP(0);

    Entity* mobKiller = Hits::enemyNamed(NicknameOfOwnerHit);

    isDead = true;
    if (Collider2D* c = coll()) c->setEnabled(false);
    StartCoroutine(dead());

    // The money is read before the snatch is taken off below, because both the reward and
    // payKiller work from what the victim owned at the moment of death.
    int victimMoney = playerData ? playerData->Money() : 0;
    auto reward = Hits::KillReward::of(victimMoney, priceOfWeapon(plGuns[0]) + priceOfWeapon(plGuns[1]));
    int16_t snatch = reward.snatch, drop = reward.drop;

    MatchState* gm = MatchState::inst();
    // An enemy with that name takes precedence; the killer is then no player, and the branch that
    // counts player kills is skipped.
    PlayerData* killer = mobKiller ? nullptr : Hits::playerNamed(NicknameOfOwnerHit);
    Hits::payKiller(app(), mobKiller, killer, reward, victimMoney);
    if (playerData) playerData->setMoney(playerData->Money() - snatch);

    PlayerData* me = gm ? gm->myPlayerData : nullptr;
    Hits::payTeammate(me, mobKiller, killer, reward);

    // me comes from gm, so a non-null me also proves gm valid for the counters below.
    if (me && killer == me) {
        if (MatchHud* hud = MatchHud::inst()) hud->PlaySound(hud->audioMoneyUp);
        ++me->countOfPlayersKills;
        if (gm->curretTime <= 30) ++gm->countOfPlayersKillsQuest3;
        showDamageNumber(damage, 0.24f + (isCritical ? 0.66f : 0));
        // The burst follows the drop within bounds: a drop of 100 shows 60, a drop of 2 shows 6.
        // The victim's own popup uses half the snatch, between 5 and 40.
        showMoneyPopUp(std::clamp(static_cast<int>(drop), 6, 60));
    } else if (me && playerData == me && snatch > 0) {
        showMoneyPopUp(std::clamp(snatch / 2, 5, 40));
    }
}

// The first part runs for any soldier; after it the local one alone goes on towards a respawn.
// Single-player and co-op matches leave early, since their continuation does not start here.
Routine CharacterControl::dead() {
    isDead = true;
    MatchState* gm = MatchState::inst();
    bool local = isLocal();
    if (gm) {
        // Only the local soldier's death spoils the match without deaths.
        if (local) gm->playerIsImmortal = false;
        ++gm->countOfDeads;
    }
    raiseEvent(SoldierDied{this, local});
    if (playerData && playerData->nicknameAnime) playerData->nicknameAnime->Play("Disappear");
    if (Animator* a = bodyAnimator()) a->Play("idle", 2);
    StartCoroutine(bodyAfterFrame("Die", 2));

    // A remote copy just silences its reload sound. Its return comes as the spawn call sent by its
    // owner.
    if (!local) {
        co_await WaitForSeconds{1};
        if (AudioSource* s = WeaponsReloadAS.get()) s->Stop();
        co_await WaitForSeconds{3};
        co_return;
    }

    if (gm) {
        MatchHud* hud = MatchHud::inst();
        if (hud && hud->Aim)
            if (auto* sr = hud->Aim->GetComponent<SpriteRenderer>())
                if (GameData* gd = GameData::inst()) sr->color = gd->aimStateIdle;
        // Dying in the last 30 seconds puts the quest counters below zero, so with -4 the next
        // four player kills merely bring the count back to 0.
        if (QuestHooks::isActive(kQuestOfTheLastSeconds) && gm->curretTime < 30) {
            gm->countOfMobsKillsQuest3 = -7;
            gm->countOfPlayersKillsQuest3 = -4;
        }
        if (hud && hud->takeWeaponBtn) hud->takeWeaponBtn->SetActive(false);
        // The match manager ends a single-player match on this death.
        if (gm->singleplay) co_return;
    }
    if (roomMode(app()) == GameMode::PVE) {
        // The death panel offers the revival for "£" + (countOfSpawnForMoney × 35 + 25); the revival itself
        // is the co-op respawn.
        co_return;
    }
    if (MatchHud* hud = MatchHud::inst()) hud->PlaySound(hud->audioMoneyMiss);
    co_await WaitForSeconds{1};
    if (AudioSource* s = WeaponsReloadAS.get()) s->Stop();
    co_await WaitForSeconds{2};
    StartCoroutine(RandomSpawn(0));
    co_await WaitForSeconds{1};
}

// ---- spawn ----

Routine CharacterControl::RandomSpawn(int version) {
    // Chooses a place and announces it. A staged scene's marker wins; otherwise version 0 draws
    // between X1 and X6 and version 1 between X3 and X4, each with its own layer mask. An arena
    // without markers gives (0, 0).
    float x = 0, y = 0;
    SpawnArea* sm = SpawnArea::inst();
    Vector2 marker{};
    bool markerFacesRight = true;
    CinematicManager* staged = CinematicManager::inst();
    if (staged && staged->spawnPoint(marker, markerFacesRight)) {
        x = marker.x;
        y = marker.y;
        if (NetClient::of(app()).InRoom() && roomMode(app()) != staged->selectedGameMode)
            Log::Warning("CharacterControl: the scene is staged for mode {}, the room plays {}",
                         static_cast<int>(staged->selectedGameMode), static_cast<int>(roomMode(app())));
        Flip(markerFacesRight, true);
    } else if ((version == 0 || version == 1) && !(sm && sm->hasMarkers())) {
        Log::Warning("CharacterControl: the arena has no spawn markers; spawning at (0, 0)");
    } else if (version == 0 || version == 1) {
        GameObject* from = version == 0 ? SpawnArea::pointX1() : SpawnArea::pointX3();
        GameObject* to = version == 0 ? SpawnArea::pointX6() : SpawnArea::pointX4();
        auto mask = static_cast<uint32_t>(version == 0 ? SpawnArea::layerMaskForSpawn
                                                       : SpawnArea::layerMaskForSpawnLightVersion);
        float y1 = sm->pointY1->transform().position().y;
        float y2 = sm->pointY2->transform().position().y;
        Random& rng = app().random();
        // Draws points until one is not covered by the mask. There is no limit on tries, so the
        // wait between them is what lets the game go on while all spots are taken.
        while (true) {
            x = rng.Range(from->transform().position().x, to->transform().position().x);
            y = rng.Range(y1, y2);
            if (!Physics2D::Raycast({x, y}, {0, 1}, kSpawnProbe, mask)) break;
            co_await WaitForSecondsRealtime{kSpawnPickEvery};
            if (!(sm = SpawnArea::inst()) || !sm->hasMarkers()) co_return;  // the arena went away
        }
    }
    // Clamped before narrowing: 300 becomes 255, where a bare cast would give 44.
    auto v = static_cast<uint8_t>(std::clamp(version, 0, 255));
    if (!pView) {
        StartCoroutine(SpawnCur(x, y, v, 0));
        co_return;
    }
    // The previous stored spawn is removed so that a late joiner does not replay outdated ones. It
    // must happen before the send, or the new call would be removed as well.
    NetClient::of(app()).RemoveStoredCalls(*pView, kSpawnCall);
    pView->RPC(kSpawnCall, RpcTarget::AllStored, x, y, v);
}

void CharacterControl::Spawn(float spawnX, float spawnY, uint8_t version, const NetMessageInfo& info) {
    gameObject().SetActive(true);
    // The coordinates come from a message, so they are checked before use. A dropped spawn leaves
    // the soldier as it was.
    if (!netPositionOk(spawnX, spawnY)) {
        Log::Warning("CharacterControl '{}': spawn point ({}, {}) outside the world (reach {}) was dropped",
                     gameObject().name, spawnX, spawnY, kNetPositionReach);
        return;
    }
    if (Collider2D* c = coll()) c->setEnabled(true);
    auto lag = static_cast<float>(std::fabs(NetClient::of(app()).Time() - info.SentServerTime));
    StartCoroutine(SpawnCur(spawnX, spawnY, version, lag));
}

// The collider stays off for 1.5 s, or 1.03 s for version 1, less the time the call was under way.
// A lag of 0.2 s leaves 1.3 s; a stored call replayed 40 s later leaves 0.
Routine CharacterControl::ImmortalOnSpawn(float lag, uint8_t version) {
    if (Collider2D* c = coll()) c->setEnabled(false);
    float p = version == 1 ? 1.03f : 1.5f;
    co_await WaitForSeconds{Mathf::Clamp(p - lag, 0, p)};
    if (Collider2D* c = coll()) c->setEnabled(true);
}

Routine CharacterControl::SpawnCur(float x, float y, uint8_t version, float lag) {
    StartCoroutine(ReloadSkill(0, -1, false));
    StartCoroutine(ImmortalOnSpawn(lag, version));
    // On the tutorial map the health is left untouched; elsewhere it is the base plus the player's
    // bonus.
    if (!onTutorialMap()) setHP((playerData ? playerData->addHP : 0) + kBaseHP);
    transform().setPosition({x, y, 0});
    // All bodies are switched off before the current one goes on, since plChar may have changed
    // since the last spawn.
    for (GameObject* body : characterGroups)
        if (body) body->SetActive(false);
    if (GameObject* body = currentBody()) body->SetActive(true);
    if (playerData && playerData->nicknameAnime) playerData->nicknameAnime->Play("Appear");

    if (isLocal()) {
        ResetWeaponSlots();
        MatchState* gm = MatchState::inst();
        if (version == 1 && gm && gm->cachedMoney > 0) {
            // Back after a reconnection: the entry spawn hands back the weapon the player had, however long
            // it waited for a free spot.
            if (playerData) playerData->SwitchGun(gm->cachedPlGun, false, true);
        } else {
            int gun = 0;
            if (CinematicManager* staged = CinematicManager::inst()) {
                gun = staged->localPlayerWeapon;
            } else if (!onTutorialMap()) {
                // Until the stored tutorial value reaches 4 the weapon is drawn at random; from
                // then on it is the saved one.
                if (app().prefs().GetInt(kGameplayTutorial, 0) < 4) gun = app().random().Range(6, 12);
                else gun = SaveSystem::sv().weapon;
            }
            if (playerData) playerData->SwitchGun(gun, true, -1);
        }
        UpdateSpriteOfSecondWeapon();
        if (CameraFollow* cam = CameraFollow::inst()) cam->SetPosition();
    }

    if (Animator* a = bodyAnimator()) a->Play("idle", 2);
    co_await WaitForEndOfFrame{};
    if (Animator* a = bodyAnimator()) a->Play("Spawn", 2);
    // Cleared last, after the frame's end: until then Update returns early for a soldier coming
    // back from death, so it cannot walk or fire half set up.
    isDead = false;
}

}  // namespace bw
