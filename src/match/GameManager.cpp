#include "match/GameManager.hpp"

#include <algorithm>

#include "audio/AudioSystem.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/PlayerData.hpp"
#include "core/NetMessages.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/net/NetView.hpp"
#include "platform/ui/Joystick.hpp"
#include "platform/ui/Text.hpp"

namespace bw {

namespace {
struct GameManagerState {
    GameManager* inst = nullptr;
};
}  // namespace

GameManager* GameManager::inst() {
    App* app = App::currentOrNull();
    return app ? app->state<GameManagerState>().inst : nullptr;
}

void GameManager::Deserialize(const FieldReader& f) {
    f.read("singleplay", singleplay);
    f.read("mapId", mapId);
    f.read("playerPrefabName", playerPrefabName);
    f.read("damageCount", damageCount);
    f.read("moneyCount", moneyCount);
    f.read("bulletPref", bulletPref);
    f.read("gaussBulletPref", gaussBulletPref);
    GameObject* o = nullptr;
    if (f.read("takeWeaponBtn", o)) takeWeaponBtn = o;
    if (f.read("reloadWeaponBtn", o)) reloadWeaponBtn = o;
    if (f.read("veryFuncBtn", o)) veryFuncBtn = o;
    if (f.read("Aim", o)) Aim = o;
    AudioSource* as = nullptr;
    if (f.readComponent("audioSource", as)) audioSource = as;
    f.read("audioMoneyUp", audioMoneyUp);
    f.read("audioMoneyInvestitation", audioMoneyInvestitation);
    f.read("audioMoneyMiss", audioMoneyMiss);
    f.read("audioBulletHitTarget", audioBulletHitTarget);
    f.read("audioHealthUp", audioHealthUp);
    f.read("audioClick", audioClick);
}

void GameManager::Awake() {
    app().state<GameManagerState>().inst = this;
    tempGroup = GameObject::Find("Temp");
    app().tweens().KillAll();
    for (const char* canvas : {"Canvas", "CanvasPeriodicallyUpdate"}) {
        std::string c(canvas);
        if (GameObject* g = GameObject::Find(c + "/Left Joystick")) joystickLeft = g->GetComponent<Joystick>();
        if (GameObject* g = GameObject::Find(c + "/Right Joystick")) joystickRight = g->GetComponent<Joystick>();
    }
    if (!audioSource) audioSource = gameObject().GetComponent<AudioSource>();
    AudioSystem::registerMatch(this);
}

void GameManager::OnDestroy() {
    AudioSystem::unregisterMatch(this);
    auto& st = app().state<GameManagerState>();
    if (st.inst == this) st.inst = nullptr;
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

void GameManager::EndGame() {
    if (GameOver) return;
    ++endGameCalls;
    GameOver = true;
    if (AudioSystem* audio = AudioSystem::inst()) audio->EndGame();
}

void GameManager::SetVeryFuncBtn(uint8_t State) { stateOfButton = State; }

void GameManager::OnVeryFuncBtn() {
    CharacterControl* cc = myCharacterControl;
    if (!cc || !cc->isLocal()) return;
    if (cc->pView && !cc->pView->IsRoomView() && !cc->pView->Owner()) return;
    switch (stateOfButton) {
        case 1: cc->ChangeWeapon(); break;
        case 2: BuyHeal(*cc); break;
        default: break;
    }
}

void GameManager::BuyHeal(CharacterControl& cc) {
    PlayerData* pd = cc.playerData;
    if (!pd || pd->Money() < kHealPrice) {
        PlaySound(audioClick);
        return;
    }
    pd->setMoney(pd->Money() - kHealPrice);
    // Never past full health; at full health the heal is still paid for.
    int amount = std::min(kHealAmount, 300 + pd->addHP - cc.HP());
    amount = std::max(amount, 0);
    if (cc.pView) cc.pView->RPC(Calls::AddHP, RpcTarget::All, static_cast<int16_t>(amount));
    else cc.AddHP(static_cast<int16_t>(amount));
    Vector3 p = cc.transform().position();
    if (GameObject* t = GameObject::Create("HealText", tempGroup)) {
        t->transform().setPosition({p.x + static_cast<float>(cc.facingRightInt) * 0.05f, p.y + 1.2f, 0});
        Text* text = t->AddComponent<Text>();
        text->text = "+" + std::to_string(amount);
        text->color = {0.193f, 0.9121163f, 0.39f, 1};
        Destroy(t, 2.0f);
    }
    PlaySound(audioMoneyInvestitation);
    PlaySound(audioHealthUp);
}

void GameManager::reloadWeapon() {
    CharacterControl* cc = myCharacterControl;
    if (!cc) return;
    if (cc->activeAmmo() >= 0 && cc->activeMaxAmmo() > 0) cc->startReload();
}

void GameManager::RefreshTop(bool) { ++topRefreshes; }

void GameManager::PlaySound(const std::string& clip) {
    if (AudioSource* as = audioSource.get()) as->PlayOneShot(clip);
}

}  // namespace bw
