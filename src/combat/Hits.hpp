#pragma once
#include <cstdint>
#include <string>

#include "platform/engine/Math.hpp"

namespace bw {

class App;
class Entity;
class NetView;
class PlayerData;

// What every fighter shares about hits, whether it is a soldier or an enemy: the damage modifiers of a shot,
// telling everyone of a hit, who decides a death, and the money a death moves. The soldier's and the
// enemies' own handlers ("Hit", "DieMotherfucker") are thin on top of these.
namespace Hits {

// Health, damage and money travel as 16 bits: the nearest whole number (halves to even), clamped with a
// warning when it does not fit.
int16_t toShort(double v);

// Armour takes a quarter off a shot, except off red bullets, which are made for it.
int16_t throughArmour(int16_t damage, bool redBullet);
// A shot through a critical zone.
int16_t critical(int16_t damage);

// "Hit"(damage, attacker, kind of attack, critical) to every copy of `victim`; one with no network identity (a
// practice target) is told directly.
void send(Entity& victim, int16_t damage, const std::string& attacker, uint8_t kind, bool critical);

// Whether this copy of a fighter decides its death when a hit empties its health: the master client's, or a
// copy that is not on the network at all.
bool decidesDeath(App& app, const NetView* view);

// The fighter a death is credited to, by the attacker's name: an enemy ("Mob…", under "Mobs/" in the
// arena) or a player of the match.
Entity* enemyNamed(const std::string& attacker);
PlayerData* playerNamed(const std::string& attacker);

// The money a death moves: the victim loses `snatch` of its match money; the killer gets `drop`, made of the
// snatch, a share of the shop price of the weapons the victim carried, and a bonus.
struct KillReward {
    int16_t snatch = 0;
    int16_t drop = 0;
    static KillReward of(int victimMoney, int carriedWeaponsPrice);
};

// The floating number of a hit at `at` (its text's green lowered by `greenLoss`), and the coins of a reward
// (`burst` of them); both from the match's templates, gone after 2 s.
void damagePopup(App& app, Vector3 at, int16_t damage, float greenLoss);
void moneyPopup(App& app, Vector3 at, int burst);

// Pays the killer: an enemy keeps the drop; a player's score goes up by victimMoney / 60 + 10 and its money
// by the drop (half of it in Wingman, where the teammate gets the other half on its own device).
void payKiller(App& app, Entity* enemy, PlayerData* player, const KillReward& reward, int victimMoney);
// On this device: the local player's half of the drop when it fought beside the killer.
void payTeammate(PlayerData* me, const Entity* enemy, const PlayerData* player, const KillReward& reward);

}  // namespace Hits

}  // namespace bw
