#include <algorithm>

#include "combat/CharacterControl.hpp"
#include "combat/CombatEvents.hpp"
#include "combat/PlayerData.hpp"
#include "match/GameManager.hpp"
#include "platform/engine/App.hpp"

namespace bw {

void GameManager::subscribeInterface() {
    onAmmo_ = events<AmmoChanged>(app()).subscribe([this](const AmmoChanged& e) {
        if (e.soldier == myCharacterControl) UpdateAmmoUI();
    });
    onHealth_ = events<HealthChanged>(app()).subscribe([this](const HealthChanged& e) {
        if (e.soldier == myCharacterControl) UpdateHPBar();
    });
    onMoney_ = events<MoneyChanged>(app()).subscribe([this](const MoneyChanged& e) {
        if (e.player == myPlayerData) moneyCounterTarget = e.money;
    });
    onRanking_ = events<RankingChanged>(app()).subscribe([this](const RankingChanged& e) { RefreshTop(e.animate); });
}

void GameManager::UpdateAmmoUI() {
    CharacterControl* cc = myCharacterControl;
    if (!cc || cc->maxAmmoPerMagazine <= 0) {
        ammoText.clear();
        ammoMaxText.clear();
        return;
    }
    ammoText = std::to_string(std::max<int>(cc->activeAmmo(), 0));
    ammoMaxText = std::to_string(cc->activeMaxAmmo());
}

void GameManager::ShowHP(int hp, int extra) {
    // Fills are shown clamped to [0, 1], as an image fill is.
    float x = static_cast<float>(hp) / 300.0f;
    hpFill = std::clamp(x, 0.0f, 1.0f);
    float upper = extra + 200 != 0 ? static_cast<float>(hp - 300) / static_cast<float>(extra + 200) : 0.0f;
    hpFillUpper = std::clamp(upper, 0.0f, 1.0f);
    if (x < 0.4f) {
        hpAdditiveRedShown = true;
        hpAdditiveRedFill = std::clamp(x, 0.0f, 1.0f);
        float y = x / 2;
        hpColor = {1, y, y, 1};
        hpOutlineColor = {1, y, y, 0.6f};
        if (!almostDead && !freezeTime) AudioSystem::MixTo(AudioSystem::Mood::AlmostDead, 1.5f);
        almostDead = true;
    } else {
        hpAdditiveRedShown = false;
        hpColor = Color::white();
        hpOutlineColor = {0.4509804f, 0.8156863f, 0.9568627f, 0.1960784f};
        if (almostDead && !freezeTime) AudioSystem::MixTo(AudioSystem::Mood::Normal, 0.5f);
        almostDead = false;
    }
}

void GameManager::UpdateHPBar() {
    CharacterControl* cc = myCharacterControl;
    if (!cc) return;
    ShowHP(cc->HP(), cc->playerData ? cc->playerData->addHP : 0);
}

void GameManager::RefreshTop(bool) { ++topRefreshes; }

}  // namespace bw
