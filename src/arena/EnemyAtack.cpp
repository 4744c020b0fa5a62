/*
 * Runs an enemy's melee as two routines: a probe that looks for a victim, and an attack the probe
 * starts, whose handle `attack` makes the probe hold off until it has finished. setOn starts the
 * probe and cancels both. The start and end of an attack go through EnemyAtackRPC, sent to all
 * peers when there is a view and called directly otherwise, so the stop flag, isAtack and the
 * animation change together. The probe and CheckEntityIsClose share the buffer hits_, which works
 * because neither suspends between filling and reading it.
 */
#include "arena/EnemyAtack.hpp"

#include <string>

#include "arena/EnemyAI.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/Hits.hpp"
#include "combat/MatchState.hpp"
#include "core/LayerMasks.hpp"
#include "core/NetMessages.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetView.hpp"
#include "platform/physics2d/Physics2D.hpp"

namespace bw {

namespace {

constexpr uint32_t kFighters = Layers::kSoldiersAndEnemies;
constexpr int kShieldBot = 4;
constexpr int kBashes = 8;  // the other kind whose attack animation is a bash

bool freezeTime() {
    MatchState* gm = MatchState::inst();
    return gm && gm->freezeTime;
}

}  // namespace

void EnemyAtack::Deserialize(const FieldReader& f) { BW_READ_FIELDS(f, animationAttackName, animationIdleName); }

void EnemyAtack::Awake() {
    enemyAI = gameObject().GetComponent<EnemyAI>();
    pView = gameObject().GetComponent<NetView>();
    if (pView) pView->registerCall(Calls::EnemyAtackRPC, this, &EnemyAtack::EnemyAtackRPC);
    hits_.reserve(8);
}

void EnemyAtack::OnDisable() {
    // Routines stop with the object; a later spawn switches the part on afresh.
    attack = {};
    probe_ = {};
    // Must be cleared as well: setOn returns early when the state is unchanged, so a stale true
    // would keep the probe from starting after the next spawn.
    on_ = false;
}

void EnemyAtack::setOn(bool on) {
    if (enemyAI && enemyAI->punch) enemyAI->punch->SetActive(on);
    // A repeated call still updates the punch object above, but leaves a running probe or attack
    // alone.
    if (on == on_) return;
    on_ = on;
    StopCoroutine(probe_);
    StopCoroutine(attack);
    attack = {};
    if (!on) return;
    // The rays start 0.2 short of the reach, so distanceOnCanAttack has to be set before this
    // call. A reach of 1.5 starts them 1.3 ahead and leaves 0.2 to cover.
    distanceWithoutAttack = distanceOnCanAttack - 0.2f;
    if (isActiveAndEnabled()) probe_ = StartCoroutine(SearchingForAtack());
}

bool EnemyAtack::master() const { return enemyAI && enemyAI->decides(); }

bool EnemyAtack::victimAmong(const std::vector<RaycastHit2D>& hits, Ref<Entity>& out) const {
    const bool single = enemyAI->singleplay();
    for (const RaycastHit2D& h : hits) {
        Entity* e = h.gameObject ? h.gameObject->GetComponentInParent<Entity>() : nullptr;
        if (!e || e == enemyAI || e->TeamID() == enemyAI->TeamID()) continue;
        // In single play another computer enemy is no victim, even when its team differs.
        if (single && dynamic_cast<EnemyAI*>(e)) continue;
        out = e;
        return true;
    }
    return false;
}

Routine EnemyAtack::SearchingForAtack() {
    for (;;) {
        // Other peers look in now and then, so that they carry on when they become the master.
        while (!master() || enemyAI->isDead) co_await WaitForSecondsRealtime{4};
        co_await WaitForSecondsRealtime{0.2f};
        // Both conditions can change during the wait, so they are tested again before anything is
        // sent.
        if (!master() || enemyAI->isDead) continue;
        // A master that took over mid-attack finds the attack's stand-still left behind by the old one.
        if (enemyAI->isAtack && !app().scheduler().isRunning(attack) && enemyAI->Stop()) EndAttack();
        while (!enemyAI->isTarget) co_await WaitForSecondsRealtime{0.3f};
        for (;;) {
            if (!master() || enemyAI->isDead) break;
            // isAtack alone is not enough: kinds other than 4 clear it before the cool-down, while
            // the handle keeps running until Attack returns.
            if (enemyAI->isAtack || app().scheduler().isRunning(attack) || freezeTime()) {
                co_await WaitForSecondsRealtime{0.1f};
                continue;
            }
            Vector3 p = enemyAI->transform().position();
            const float f = static_cast<float>(enemyAI->facingRightInt);
            const Vector2 from{p.x + distanceWithoutAttack * f, p.y + 0.21f};
            const float len = distanceOnCanAttack - distanceWithoutAttack;
            Ref<Entity> victim;
            bool found = false;
            // Straight ahead, then up, then down; the first ray with a victim ends the search.
            // With len at 0.2 the downward ray gets 0.125.
            for (auto [dir, length] : {std::pair{Vector2{f, 0}, len}, {Vector2{f, 0.9f}, len}, {Vector2{f, -1.85f}, len / 1.6f}}) {
                Physics2D::RaycastAll(from, dir, length, kFighters, hits_);
                if ((found = victimAmong(hits_, victim))) break;
            }
            if (found) attack = StartCoroutine(Attack(victim));
            co_await WaitForSecondsRealtime{0.2f};
        }
    }
}

Routine EnemyAtack::Attack(Ref<Entity> entity) {
    while (!enemyAI->isCanAtack) {
        enemyAI->WaitBeforeAttack();
        co_await WaitForEndOfFrame{};
    }
    if (pView) pView->RPC(Calls::EnemyAtackRPC, RpcTarget::All, true, true);
    else EnemyAtackRPC(true, true);
    co_await WaitForSeconds{timingForAtack};
    // The target can step away during the wind-up; a miss releases the enemy at once and skips the
    // random cool-down.
    if (!CheckEntityIsClose()) {
        EndAttack();
        enemyAI->WaitAfterAttack();
        attack = {};
        co_return;
    }
    Entity* victim = entity.get();
    // Resolved only after the wind-up, since the victim may have died or gone in the meantime.
    if (victim && !victim->isDead) {
        auto* soldier = dynamic_cast<CharacterControl*>(victim);
        if (!soldier || !soldier->blockAtack) {
            if (soldier) soldier->startBlockingAtack();
            Hits::send(*victim, damage, enemyAI->gameObject().name, 0, false);
        }
    }
    const int kind = enemyAI->verMob;
    // Kind 4 stays stopped through the cool-down; the others are released before it.
    if (kind != kShieldBot) EndAttack();
    co_await WaitForSeconds{app().random().Range(0.0f, cooldownOfAtack)};
    if (kind == kShieldBot || kind == kBashes) EndAttack();
    enemyAI->WaitAfterAttack();
    attack = {};
}

bool EnemyAtack::CheckEntityIsClose() {
    if (!enemyAI || enemyAI->multipleSpeed <= 0.82f || !enemyAI->isTarget || freezeTime()) return false;
    Vector3 p = enemyAI->transform().position();
    const float f = static_cast<float>(enemyAI->facingRightInt);
    const float r = distanceOnCanAttack;
    const Vector2 from{p.x, p.y + 0.21f};
    // These rays start at the enemy itself and reach further than the probe, which gives a moving
    // victim some slack: a reach of 1.5 gives 2.0 ahead and upward, and about 1.11 downward.
    for (auto [dir, length] : {std::pair{Vector2{f, 0.9f}, r / 0.75f}, {Vector2{f, -1.85f}, r / 1.35f}, {Vector2{f, 0}, r / 0.75f}}) {
        Physics2D::RaycastAll(from, dir, length, kFighters, hits_);
        for (const RaycastHit2D& h : hits_)
            if (h.gameObject && h.gameObject != &enemyAI->gameObject()) return true;
    }
    return false;
}

void EnemyAtack::EndAttack() {
    if (pView) pView->RPC(Calls::EnemyAtackRPC, RpcTarget::All, false, false);
    else EnemyAtackRPC(false, false);
}

void EnemyAtack::EnemyAtackRPC(bool animeStart, bool newStop) {
    if (!enemyAI) {
        Log::Warning("enemyAI == null. wtf moment");
        enemyAI = gameObject().GetComponent<EnemyAI>();
        if (!enemyAI) return;
    }
    enemyAI->gameObject().SetActive(true);
    enemyAI->setStop(newStop);
    enemyAI->isAtack = newStop;
    Animator* a = enemyAI->animator.get();
    if (!a) return;
    const int kind = enemyAI->verMob;
    const bool bash = kind == kShieldBot || kind == kBashes;
    if (animeStart) {
        // Bash clips play on layer 3 with a drawn number, such as "Atack4-2", and the 4 is fixed
        // for kind 8 too. Kind 2 would play "Atack2" on layer 0.
        if (bash) a->PlayFromStart(animationAttackName + "4-" + std::to_string(app().random().Range(1, 4)), 3);
        else a->PlayFromStart(animationAttackName + std::to_string(kind), 0);
    } else if (bash) {
        a->Play(animationIdleName, 3);
    }
}

}  // namespace bw
