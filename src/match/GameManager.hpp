#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/Prefab.hpp"

namespace bw {

class CharacterControl;
class PlayerData;
class Joystick;
class GameObject;

// The match manager of the current arena (one per arena scene, reached through inst()). This holds what the
// soldier reads and writes during a fight; the match flow itself (clock, joining, leaving) grows here later.
class GameManager : public Component {
public:
    static GameManager* inst();

    // Scene settings.
    bool singleplay = false;
    int mapId = 0;
    std::string playerPrefabName = "Player";

    // Match state.
    bool GameOver = false;
    bool playerIsImmortal = true;
    bool freezeTime = false;
    float curretTime = 0;  // elapsed seconds in single play, remaining seconds online

    std::vector<PlayerData*> players;  // in the order added
    CharacterControl* myCharacterControl = nullptr;
    PlayerData* myPlayerData = nullptr;

    int countOfDeads = 0;
    int countOfSpawnForMoney = 0;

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

    Ref<Joystick> joystickLeft;
    Ref<Joystick> joystickRight;

    // Read-outs the interface shows (the interface itself comes later): ammunition and health.
    std::string ammoText;
    float hpFill = 1;
    int endGameCalls = 0;

    void UpdateAmmoUI();
    void UpdateHPBar();
    void EndGame();

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace bw
