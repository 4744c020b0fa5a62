/*
 * Loads a staged scene's settings, binds the controller as the App's instance, and runs delayed
 * cues. Cue stores each callback with its owner and due time in per-App state; the controller's
 * Update moves what is due to a second list and runs it from there. Money, mode, weapon and
 * character are range-checked while loading, and a bad value is reported and then replaced or left
 * at its earlier setting.
 */
#include "combat/CinematicManager.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/Log.hpp"

namespace bw {

namespace {

struct StagedCue {
    Ref<Component> owner;
    double at = 0;
    std::function<void()> run;
};

// Cues of this App's placed objects; kept apart from the controller so that an object woken before it still
// gets its turn.
struct StagedCues {
    std::vector<StagedCue> pending;
    std::vector<StagedCue> due;  // scratch, reused frame to frame
};

}  // namespace

void CinematicManager::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, localPlayerCharacter, localPlayerWeapon, setCurrentTime, roomRandomSeed, localPlayerSpawnPosition);
    // Read as int so that a value beyond int16_t is noticed instead of wrapping: 40000 is refused
    // and the earlier amount stays.
    int v = 0;
    if (f.read("localPlayerMoney", v)) {
        if (v < 0 || v > 32767) Log::Warning("CinematicManager: localPlayerMoney {} is not 0..32767; kept at {}", v, localPlayerMoney);
        else localPlayerMoney = static_cast<int16_t>(v);
    }
    if (f.read("selectedGameMode", v)) {
        if (v < static_cast<int>(GameMode::Tutorial) || v > static_cast<int>(GameMode::Wingman))
            Log::Warning("CinematicManager: selectedGameMode {} is not a game mode (-1..3); kept", v);
        else selectedGameMode = static_cast<GameMode>(v);
    }
    if (localPlayerWeapon < 0) {
        Log::Warning("CinematicManager: localPlayerWeapon {} is not a weapon id; entering bare-handed", localPlayerWeapon);
        localPlayerWeapon = 0;
    }
    if (localPlayerCharacter < 1 || localPlayerCharacter > 5) {
        Log::Warning("CinematicManager: localPlayerCharacter {} is not 1..5; playing character 1", localPlayerCharacter);
        localPlayerCharacter = 1;
    }
}

void CinematicManager::Awake() {
    bindInstance(app(), *this, this);
    if (roomRandomSeed != 0) app().random().InitState(static_cast<uint32_t>(roomRandomSeed));
}

void CinematicManager::OnDestroy() { unbindInstance(app(), this); }

// A negative delay is raised to 0, so the cue is due at the next Update.
void CinematicManager::Cue(Component& owner, float delay, std::function<void()> cue) {
    App& app = owner.app();
    app.state<StagedCues>().pending.push_back({Ref<Component>(&owner), app.time().time + std::max(delay, 0.0f), std::move(cue)});
}

void CinematicManager::Update() {
    StagedCues& cues = app().state<StagedCues>();
    if (cues.pending.empty()) return;
    const double now = app().time().time;
    // A cue may queue another: run them from a list of their own.
    cues.due.clear();
    // Drops cues whose owner is gone and moves due ones out; later ones stay. A cue that queues
    // another with delay 0 sees it run at the next Update, since this pass is over by then.
    std::erase_if(cues.pending, [&](StagedCue& c) {
        if (!c.owner) return true;
        if (c.at > now) return false;
        cues.due.push_back(std::move(c));
        return true;
    });
    // The owner is tested again because a cue earlier in this list may have destroyed it.
    for (StagedCue& c : cues.due)
        if (c.owner) c.run();
    cues.due.clear();
}

bool CinematicManager::spawnPoint(Vector2& at, bool& facingRight) const {
    GameObject* marker = localPlayerSpawnPosition.get();
    // Without a marker both outputs stay untouched.
    if (!marker) return false;
    Vector3 p = marker->transform().position();
    at = {p.x, p.y};
    facingRight = marker->transform().localScale().x > 0;
    return true;
}

}  // namespace bw
