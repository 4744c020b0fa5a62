#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioSystem.hpp"
#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/Prefab.hpp"
#include "platform/ui/Color.hpp"

namespace bw {

class AudioSource;
class CharacterControl;
class PlayerData;
class Joystick;
class GameObject;
class Shop;

// The match manager of the current arena (one per arena scene, reached through inst()). This holds what the
// soldier reads and writes during a fight; the match flow itself (clock, joining, leaving) grows here later.
class GameManager : public Component, public MatchMusicFacts {
public:
    static GameManager* inst();

    // What the music follows: single play by stage, the tutorial map by the tutorial; online its track sets
    // the match length.
    bool isSingleplay() const override { return singleplay; }
    bool isTutorialMap() const override { return mapId == -1; }
    void musicSetsMatchLength(float seconds) override { timeOfMatch = seconds; }

    // Scene settings.
    bool singleplay = false;
    int mapId = 0;
    std::string playerPrefabName = "Player";

    // Match state.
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

    Ref<Joystick> joystickLeft;
    Ref<Joystick> joystickRight;

    // Interface objects the soldier shows and hides (scene references; any may be missing).
    Ref<GameObject> takeWeaponBtn;
    Ref<GameObject> reloadWeaponBtn;
    Ref<GameObject> veryFuncBtn;
    Ref<GameObject> Aim;  // the aim marker
    Ref<AudioSource> audioSource;  // the manager's own sounds (money up, money spent, ...)
    std::string audioMoneyUp = "MoneyUp";
    std::string audioMoneyInvestitation = "MoneyInvestitation";
    std::string audioMoneyMiss = "MoneyMiss";
    std::string audioBulletHitTarget = "BulletHitTarget";
    std::string audioHealthUp = "HealthUp";
    std::string audioClick = "Click";
    static constexpr int kHealPrice = 40;
    static constexpr int kHealAmount = 100;

    // The context button: 1 change weapon, 2 heal from the shop, 3 throw the weapon away.
    uint8_t stateOfButton = 1;
    // The object of the service zone the soldier stands at, for throwing a weapon away.
    Ref<GameObject> ObjectInVeiw;

    // Read-outs of the interface (drawn by the client; asserted by tests).
    std::string ammoText;     // loaded rounds of the gun in hand
    std::string ammoMaxText;  // its reserve
    float hpFill = 1;         // the main health bar
    float hpFillUpper = 0;    // health above 300, on the second layer
    bool hpAdditiveRedShown = false;
    float hpAdditiveRedFill = 0;
    Color hpColor = Color::white();
    Color hpOutlineColor{0.4509804f, 0.8156863f, 0.9568627f, 0.1960784f};
    bool almostDead = false;
    int16_t moneyCounterTarget = 0;  // the value the money counter counts to
    int topRefreshes = 0;            // times the top-players panel was asked to refresh
    int endGameCalls = 0;

    void UpdateAmmoUI();
    void UpdateHPBar();
    // The health bar for `hp` with bonus health `extra`.
    void ShowHP(int hp, int extra);
    // Marks the match over (once); the end-of-match rewards come with the match flow.
    void EndGame();

    void SetVeryFuncBtn(uint8_t State);
    void OnVeryFuncBtn();
    // The reload button.
    void reloadWeapon();
    // The context button in a healing zone: 100 health for 40 money, never past full health.
    void BuyHeal(CharacterControl& cc);
    // The top-players panel re-ranks (drawn by the scoreboard).
    void RefreshTop(bool animate);
    // Plays one of the manager's sounds once.
    void PlaySound(const std::string& clip);

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace bw
