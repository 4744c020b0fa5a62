#pragma once
#include <string>
#include <vector>

#include "arena/ArenaEvents.hpp"
#include "combat/SpawnArea.hpp"
#include "platform/engine/Component.hpp"
#include "platform/engine/Math.hpp"
#include "platform/engine/SceneSingleton.hpp"

namespace bw {

class EnemyAI;

// A sniper's post: where it stands and which way it looks.
struct PointForSnipers {
    Ref<GameObject> point;
    bool faceToRight = true;
};

// The arena's enemy spawner: the markers every spawn reads (the SpawnArea soldiers use too), the fixed pool of
// enemy objects made when the arena opens, and the routine that keeps bringing pool entries to life on the
// master client: in single play by a difficulty stage rising with play time, online by a mix that fills empty
// player places with humanoid bots and otherwise sends beasts. Every peer runs the routine; only the master
// gets past its checks, so a new master takes over. One per arena.
class SpawnMobs : public Component, public SpawnArea, public SceneSingleton<SpawnMobs> {
public:
    using SceneSingleton<SpawnMobs>::inst;  // the current App's, or nullptr

    std::string mobPref;  // the enemy template; without one the arena has no enemies
    int countOfMobs = 0;  // the pool's size; worked out at start unless the scene sets it
    float setTimeSpawn = 4;
    int playersSubstituteCount = 0;
    std::vector<int> teammatesSubstitutes;
    int randomBot = 1;
    int randomBotPattern = -404;
    float randomBotPatternTimeout = 0;
    int teamID = 10;
    int wave = 0;
    Vector3 spawnPos{};
    std::vector<PointForSnipers> pointsForSnipers;
    int randomPoint = -1;
    int mobIndex = 0;

    // Every pooled enemy of the current App, in the order they registered.
    static std::vector<Ref<EnemyAI>>& mobs();

    // The team of a humanoid bot standing in for a missing player.
    int WhoIsMissing() const;
    void CalculateSubstitutes();
    // The kind of the next single-play spawn at stage `pattern`.
    int RandomBot(int pattern);
    // The pause after a single-play spawn at stage `pattern`.
    void TimeSpawn(int pattern, float& timeSpawn) const;
    void ClearNullMobs();
    // The stage for `curretTime` seconds of single play.
    static int stageAt(float seconds);

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    Routine spawnMobs();
    // Online: kind and team of the next spawn.
    void chooseOnline();
    bool masterInRoom() const;
    int playerCount() const;
    // Works out the pool's size, and makes the pool unless it is there.
    void makePool();
    bool poolMade_ = false;
};

}  // namespace bw
