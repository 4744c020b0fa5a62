/*
 * Holds the arithmetic and bookkeeping of a hit and of the death it may cause. A shot's damage
 * passes through the modifiers and is sent to every copy of the victim; on a death the attacker's
 * name is looked up, first as an enemy and then as a player, and KillReward works out the sums
 * that payKiller and payTeammate hand out. The popups draw on object pools kept in the App's
 * state, and both show nothing when the match or its template is absent.
 */
#include "combat/Hits.hpp"

#include <charconv>

#include "combat/Entity.hpp"
#include "combat/MatchState.hpp"
#include "combat/PlayerData.hpp"
#include "core/GameEnums.hpp"
#include "core/NetMessages.hpp"
#include "core/RoomMode.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/ParticleSystem.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/ui/Text.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Math.hpp"
#include "platform/engine/ObjectPool.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetView.hpp"
#include "progression/RemoteConfig.hpp"

namespace bw::Hits {

namespace {
constexpr std::string_view kHitCall = Calls::Hit;
constexpr float kPopupSeconds = 2;

// The numbers of one device, reused: a few hits a second each make one.
struct Popups {
    ObjectPool damage{"Pooled DamageCount"};
    ObjectPool money{"Pooled MoneyCount"};
    Color damageColor{};  // a new number's, which a reused one gets back
};

// A number's clip (rising, fading) runs from when it is shown: the drawer reads its age from the clip's start.
void startClip(GameObject& popup) {
    // A reused number is still at the end of its last clip, so without a restart it would show up
    // already faded.
    if (Animator* a = popup.GetComponent<Animator>()) a->PlayFromStart(a->currentState(0));
}

}  // namespace

// The cut is reported only here; the armour and critical modifiers round without a log line.
int16_t toShort(double v) {
    bool clamped = false;
    auto r = RoundToInt<int16_t>(v, &clamped);
    if (clamped) Log::Warning("Fighter: {} does not fit 16 bits; clamped to {}", v, r);
    return r;
}

int16_t throughArmour(int16_t damage, bool redBullet) {
    // The cast drops the fraction: 25 damage becomes 18.75 and then 18.
    return redBullet ? damage : static_cast<int16_t>(static_cast<float>(damage) * 0.75f);
}

// Rounds instead of cutting: 15 gives 22.5 and then 22, while 25 gives 37.5 and then 38, halves
// going to the even number.
int16_t critical(int16_t damage) { return RoundToInt<int16_t>(static_cast<double>(damage) * 1.5); }

void send(Entity& victim, int16_t damage, const std::string& attacker, uint8_t kind, bool critical) {
    if (victim.pView) victim.pView->RPC(kHitCall, RpcTarget::All, damage, attacker, kind, critical);
    else victim.struckWithoutNetwork(damage);
}

bool decidesDeath(App& app, const NetView* view) { return NetClient::of(app).IsMasterClient() || !view; }

Entity* enemyNamed(const std::string& attacker) {
    // The prefix test spares a scene search for players' names, so a player whose name starts with
    // "Mob" is looked for among the enemies.
    if (attacker.rfind("Mob", 0) != 0) return nullptr;
    GameObject* m = GameObject::Find("Mobs/" + attacker);
    return m ? m->GetComponent<Entity>() : nullptr;
}

PlayerData* playerNamed(const std::string& attacker) {
    MatchState* gm = MatchState::inst();
    if (!gm) return nullptr;
    // The first match in joining order wins when two players share a nickname.
    for (PlayerData* pd : gm->players)
        if (pd && pd->nickname == attacker) return pd;
    return nullptr;
}

KillReward KillReward::of(int victimMoney, int carriedWeaponsPrice) {
    KillReward r;
    r.snatch = toShort(RemoteConfig::Get(RemoteFloat::PVPMoneySnatch) * static_cast<float>(victimMoney));
    int16_t carriedShare = toShort(static_cast<double>(carriedWeaponsPrice) * 0.7);
    // With a snatch factor of 0.1, a bonus of 20, 300 money and weapons worth 1000, the snatch is
    // 30, the carried share 700 and the drop 750. The sum is made in double, so it is clamped once
    // at the end and cannot wrap.
    r.drop = toShort(static_cast<double>(r.snatch) + carriedShare + RemoteConfig::Get(RemoteInt::PVPMoneyDropBonus));
    return r;
}

void damagePopup(App& app, Vector3 at, int16_t damage, float greenLoss) {
    MatchState* gm = MatchState::inst();
    if (!gm || !gm->damageCount) return;
    Popups& popups = app.state<Popups>();
    bool made = false;
    GameObject* n = popups.damage.take(app, gm->damageCount, at, 0, gm->tempGroup, &made);
    if (!n) return;
    if (Text* t = n->GetComponentInChildren<Text>(true)) {
        // The template's colour is noted from a new number and put back on a reused one. Otherwise
        // the green taken off below would add up from hit to hit.
        if (made) popups.damageColor = t->color;
        else t->color = popups.damageColor;
        // Eight characters hold any 16-bit value; the longest, -32768, takes six.
        char digits[8];
        t->text.assign(digits, std::to_chars(digits, digits + sizeof digits, damage).ptr);
        t->color.g -= greenLoss;
    }
    startClip(*n);
    // Handed back at once with a delay, so no caller has to track the number.
    popups.damage.giveBack(n, kPopupSeconds);
}

void moneyPopup(App& app, Vector3 at, int burst) {
    MatchState* gm = MatchState::inst();
    if (!gm || !gm->moneyCount) return;
    Popups& popups = app.state<Popups>();
    GameObject* n = popups.money.take(app, gm->moneyCount, at, 0, gm->tempGroup);
    if (!n) return;
    startClip(*n);
    // The stand-in emitter has no bursts; its rate carries the count of coins.
    if (ParticleSystem* ps = n->GetComponentInChildren<ParticleSystem>(true)) {
        ps->emission.rateOverTime = static_cast<float>(burst);
        ps->Play();
    }
    popups.money.giveBack(n, kPopupSeconds);
}

void payKiller(App& app, Entity* enemy, PlayerData* player, const KillReward& reward, int victimMoney) {
    if (enemy) {
        enemy->money = toShort(static_cast<double>(enemy->money) + reward.drop);
        return;
    }
    if (!player) return;
    // The division is whole: a victim with 150 money adds 2 + 10 = 12 points.
    player->setScore(toShort(player->Score() + victimMoney / 60 + 10));
    bool wingman = roomMode(app) == GameMode::Wingman;
    player->setMoney(player->Money() + (wingman ? reward.drop / 2 : reward.drop));
}

void payTeammate(PlayerData* me, const Entity* enemy, const PlayerData* player, const KillReward& reward) {
    // The killer itself is left out because payKiller has already paid it.
    if (!me || player == me || !(enemy || player)) return;
    int killerTeam = enemy ? enemy->TeamID() : player->TeamID();
    if (killerTeam == me->TeamID()) me->setMoney(me->Money() + reward.drop / 2);
}

}  // namespace bw::Hits
