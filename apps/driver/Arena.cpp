#include "driver/Arena.hpp"

#include "arena/SpawnBosses.hpp"
#include "arena/SpawnMobs.hpp"
#include "match/GameManager.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"

namespace bw::driver {

void removeMatchManager(App& app) {
    AppScope scope(app);
    GameManager* gm = GameManager::inst();
    if (!gm) return;
    Destroy(&gm->gameObject());
    // Gone now, not at the end of the next frame: a soldier made before then would already have met it.
    app.scenes().processEndOfFrame();
}

void removeEnemies(App& app) {
    AppScope scope(app);
    if (SpawnMobs* sm = SpawnMobs::inst()) sm->mobPref.clear();
    if (GameObject* bosses = GameObject::Find("SpawnBosses")) Destroy(bosses);
    app.scenes().processEndOfFrame();
}

bool useMatchManager(App& app, const std::string& prefab) {
    removeMatchManager(app);
    AppScope scope(app);
    if (!app.scenes().Instantiate(prefab, {0, 0, 0})) return false;
    // A room that moves on together loads the next arena with its own manager; it gets the same one.
    App* a = &app;
    app.scenes().addSceneLoadedListener([a, prefab](const std::string& name, int) {
        if (name.rfind("Game map_", 0) != 0) return;
        removeMatchManager(*a);
        AppScope s(*a);
        a->scenes().Instantiate(prefab, {0, 0, 0});
    });
    return true;
}

}  // namespace bw::driver
