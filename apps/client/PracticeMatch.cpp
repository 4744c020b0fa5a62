#include "PracticeMatch.hpp"

#include <string_view>
#include <vector>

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

// The soldier and the targets of the practice match, placed in the arena as authored.
constexpr std::string_view kPracticeSet = "PracticeSet";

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

    // A scene with a soldier or targets of its own practises with those.
    if (!findInScene<CharacterControl>(app) && !findInScene<TargetAI>(app)) {
        if (GameObject* set = scenes.Instantiate(kPracticeSet, {})) {
            // Its pieces stand in the arena as objects of their own, as a match's soldiers do.
            std::vector<GameObject*> pieces;
            for (auto& piece : set->children()) pieces.push_back(piece.get());
            for (GameObject* piece : pieces) piece->SetParent(nullptr);
            Destroy(set);
        } else {
            Log::Error("Practice match: the prefab \"{}\" could not be made", kPracticeSet);
        }
    }
    CharacterControl* soldier = findInScene<CharacterControl>(app);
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
}

}  // namespace bw
