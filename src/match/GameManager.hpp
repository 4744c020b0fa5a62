#pragma once
#include <cstdint>
#include <string>

#include "audio/AudioSystem.hpp"
#include "combat/MatchHud.hpp"
#include "combat/MatchState.hpp"
#include "platform/engine/Component.hpp"
#include "platform/engine/Events.hpp"
#include "platform/engine/SceneSingleton.hpp"
#include "platform/ui/Color.hpp"

namespace bw {

class CharacterControl;

// The match manager of the current arena (one per arena scene, reached through inst()). Split by concern as
// the soldier is: the match state and clock (MatchState, read by combat), the interface objects and sounds
// (MatchHud, read by combat), the interface read-outs fed by the soldier's events (GameManager_Interface.cpp)
// and the buttons (GameManager_Buttons.cpp). The match flow itself (joining, leaving) grows here later.
class GameManager : public Component,
                    public MatchState,
                    public MatchHud,
                    public MatchMusicFacts,
                    public SceneSingleton<GameManager> {
public:
    using SceneSingleton<GameManager>::inst;

    // What the music follows: single play by stage, the tutorial map by the tutorial; online its track sets
    // the match length.
    bool isSingleplay() const override { return singleplay; }
    bool isTutorialMap() const override { return mapId == -1; }
    void musicSetsMatchLength(float seconds) override { timeOfMatch = seconds; }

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

    Component& matchComponent() override { return *this; }
    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void subscribeInterface();
    Subscription onAmmo_, onHealth_, onMoney_, onRanking_, onDeath_;
};

}  // namespace bw
