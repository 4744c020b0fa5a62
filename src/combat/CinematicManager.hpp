#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "core/GameEnums.hpp"
#include "platform/engine/Component.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/SceneSingleton.hpp"

namespace bw {

// The controller of a staged scene: a scene set up by hand for a scripted fight rather than a match. While one
// is present the local soldier enters as its character, with its weapon and money, at its spawn marker
// (facing right when the marker's x scale is positive), the match clock starts at `setCurrentTime`, no mobs
// come, enemies placed in the scene spawn by themselves, and kill money also goes to the killer's player data.
// One per staged scene.
class CinematicManager : public Component, public SceneSingleton<CinematicManager> {
public:
    using SceneSingleton<CinematicManager>::inst;  // the current App's, or nullptr

    int localPlayerCharacter = 1;
    int localPlayerWeapon = 0;  // 0: bare hands
    int16_t localPlayerMoney = 40;
    float setCurrentTime = 0;  // the match clock's reading at the start; 0 or less leaves the match's own
    int roomRandomSeed = 0;  // when not 0, the App's draws start from it, so the scene plays the same each time
    GameMode selectedGameMode = GameMode::Offline;
    Ref<GameObject> localPlayerSpawnPosition;

    // Runs `cue` once `delay` seconds of game time have passed since now, while `owner` lives, provided the
    // scene has a controller; placed objects queue theirs when they are made, whichever of them wakes first.
    static void Cue(Component& owner, float delay, std::function<void()> cue);
    // True when a spawn marker is set; then `at` and `facingRight` are where and how to enter.
    bool spawnPoint(Vector2& at, bool& facingRight) const;

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
};

}  // namespace bw
