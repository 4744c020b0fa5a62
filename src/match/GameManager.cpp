#include "match/GameManager.hpp"

#include "audio/AudioSystem.hpp"
#include "combat/CombatEvents.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Tweens.hpp"
#include "platform/ui/Joystick.hpp"

namespace bw {

void GameManager::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, singleplay, mapId, playerPrefabName, damageCount, moneyCount, bulletPref, gaussBulletPref,
                   takeWeaponBtn, reloadWeaponBtn, veryFuncBtn, Aim, audioSource, audioMoneyUp, audioMoneyInvestitation,
                   audioMoneyMiss, audioBulletHitTarget, audioHealthUp, audioClick);
}

void GameManager::Awake() {
    SceneSingleton<GameManager>::bindInstance(app(), *this, this);
    MatchState::bindInstance(app(), *this, this);
    MatchHud::bindInstance(app(), *this, this);
    tempGroup = GameObject::Find("Temp");
    app().tweens().KillAll();
    for (const char* canvas : {"Canvas", "CanvasPeriodicallyUpdate"}) {
        std::string c(canvas);
        if (GameObject* g = GameObject::Find(c + "/Left Joystick")) joystickLeft = g->GetComponent<Joystick>();
        if (GameObject* g = GameObject::Find(c + "/Right Joystick")) joystickRight = g->GetComponent<Joystick>();
    }
    if (!audioSource) audioSource = gameObject().GetComponent<AudioSource>();
    AudioSystem::registerMatch(this);
    subscribeInterface();
    onDeath_ = events<SoldierDied>(app()).subscribe([this](const SoldierDied& e) {
        if (e.local && singleplay) EndGame();
    });
}

void GameManager::OnDestroy() {
    AudioSystem::unregisterMatch(this);
    onAmmo_.reset();
    onHealth_.reset();
    onMoney_.reset();
    onRanking_.reset();
    onDeath_.reset();
    SceneSingleton<GameManager>::unbindInstance(app(), this);
    MatchState::unbindInstance(app(), this);
    MatchHud::unbindInstance(app(), this);
}

void GameManager::EndGame() {
    if (GameOver) return;
    ++endGameCalls;
    GameOver = true;
    if (AudioSystem* audio = AudioSystem::inst()) audio->EndGame();
}

}  // namespace bw
