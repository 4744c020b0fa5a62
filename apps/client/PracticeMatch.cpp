#include "PracticeMatch.hpp"

#include "combat/CameraFollow.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/TargetAI.hpp"
#include "match/GameManager.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"

namespace bw {

namespace {

template <class T>
T* findInScene(GameObject& o) {
    if (auto* t = o.GetComponent<T>()) return t;
    for (auto& ch : o.children())
        if (auto* t = findInScene<T>(*ch)) return t;
    return nullptr;
}

template <class T>
T* findInScene(App& app) {
    for (auto& r : app.scenes().roots())
        if (auto* t = findInScene<T>(*r)) return t;
    return nullptr;
}

constexpr Vector2 kTargetSpots[] = {{-3.0f, -0.7f}, {9.5f, -1.8f}, {17.0f, -0.6f}};

}  // namespace

void PracticeMatch::prepare(App& app) {
    AppScope scope(app);
    SceneManager& scenes = app.scenes();

    GameManager* gm = GameManager::inst();
    CameraFollow* follow = CameraFollow::inst();
    if (!gm || !follow) {
        Log::Error("Practice match: the scene \"{}\" has no match manager or camera rig", scenes.activeSceneName());
        return;
    }
    gm->singleplay = true;

    CharacterControl* soldier = findInScene<CharacterControl>(app);
    if (!soldier) {
        GameObject* spawn = scenes.find("SpawnPoints/Spawn_1");
        Vector3 at = spawn ? spawn->transform().position() : Vector3{0, -1, 0};
        if (GameObject* s = scenes.Instantiate("Player", at)) soldier = s->GetComponent<CharacterControl>();
        if (!soldier) Log::Error("Practice match: the soldier prefab \"Player\" could not be made");
    }
    if (soldier) {
        GameObject& s = soldier->gameObject();
        // The body of the chosen character; the spawn normally shows it.
        if (!soldier->currentBody() || !soldier->currentBody()->activeSelf()) {
            size_t i = static_cast<size_t>(soldier->plChar) - 1;
            if (i < soldier->characterGroups.size() && soldier->characterGroups[i]) soldier->characterGroups[i]->SetActive(true);
        }
        if (!gm->myCharacterControl) gm->myCharacterControl = soldier;
        follow->player = &s;
        follow->SetPosition();
    }

    if (!findInScene<TargetAI>(app)) {
        for (Vector2 p : kTargetSpots)
            if (!scenes.Instantiate("Target", Vector3{p.x, p.y, 0})) Log::Error("Practice match: no \"Target\" prefab");
    }
}

}  // namespace bw
