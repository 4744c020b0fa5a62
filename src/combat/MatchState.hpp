#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Object.hpp"
#include "platform/engine/Prefab.hpp"
#include "platform/engine/SceneSingleton.hpp"

namespace bw {

class CharacterControl;
class Component;
class GameObject;
class PlayerData;

// What a fight reads and writes of the match it takes place in: the arena's settings, the match state and
// clock, the players, the counters the quests read and the templates soldiers instantiate. The match manager
// (match/GameManager) is the one that provides it; soldiers reach it through MatchState::inst(), so combat
// never needs the manager itself. Null outside a match.
class MatchState : public SceneSingleton<MatchState> {
public:
    // Scene settings.
    bool singleplay = false;
    int mapId = 0;
    // The soldier template (also its network name). A manager without one, as some tests add, spawns no
    // soldier and runs no match flow.
    std::string playerPrefabName;

    // Match state and clock.
    bool GameOver = false;
    bool playerIsImmortal = true;
    bool freezeTime = false;
    float timeOfMatch = 240;  // seconds; online the length of the chosen music track without its ending
    float curretTime = 240;   // elapsed seconds in single play, remaining seconds online

    std::vector<PlayerData*> players;  // in the order added
    CharacterControl* myCharacterControl = nullptr;
    PlayerData* myPlayerData = nullptr;

    int countOfDeads = 0;
    int countOfSpawnForMoney = 0;
    int countOfMobsKillsQuest3 = 0;
    int countOfPlayersKillsQuest3 = 0;

    // Reconnection cache.
    int16_t cachedMoney = 0;
    int16_t cachedScore = 0;
    int16_t cachedPlGun = 0;

    // Templates and groups.
    Prefab damageCount;
    Prefab moneyCount;
    Prefab bulletPref;
    Prefab gaussBulletPref;
    GameObject* tempGroup = nullptr;
    // World labels over computer enemies: teammates take a free one of the first, the boss the other two.
    std::vector<GameObject*> botsNicknames;
    Ref<GameObject> bossNickname, bossNicknameOutline;

    // The component the match's own routines run on: the freeze outlives the soldier who cast it.
    virtual Component& matchComponent() = 0;

protected:
    MatchState() = default;
    ~MatchState() = default;
};

}  // namespace bw
