#pragma once
#include <string>

#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"

namespace bw {

class BossAI;

// Brings the boss in: once per online match, when the music reaches its half-match mark and a draw falls
// within the remote chance; in single play after 423 s and then every 180 s. It comes in next to the richest
// player. Every peer runs the routine; only the master acts, so a new master takes over.
class SpawnBosses : public Component {
public:
    static constexpr int kBossTeam = 255;
    std::string bossPref = "Boss";
    // A boss has come this match (per App).
    static bool& BossHasSpawned();
    // The boss of this App's arena, or nullptr.
    static BossAI* Boss();
    static void setBoss(BossAI* boss);

    void Deserialize(const FieldReader& f) override;

protected:
    void Start() override;

private:
    Routine bossRoutine();
};

}  // namespace bw
