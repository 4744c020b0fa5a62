#include "match/GameManager.hpp"

#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/ui/Joystick.hpp"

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
}

void GameManager::OnDestroy() {
    auto& st = app().state<GameManagerState>();
    if (st.inst == this) st.inst = nullptr;
}

void GameManager::UpdateAmmoUI() {}
void GameManager::UpdateHPBar() {}

void GameManager::EndGame() {
    ++endGameCalls;
    GameOver = true;
}

}  // namespace bw
