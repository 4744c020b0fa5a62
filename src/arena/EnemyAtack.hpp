#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"
#include "platform/physics2d/PhysicsTypes2D.hpp"

namespace bw {

class Entity;
class EnemyAI;
class NetView;

// The close combat of an enemy: the beasts' bite and the shield bot's bash. On the master client it keeps
// probing just in front of the enemy; a victim there gets one attack: wind-up, a hit if it is still close, a
// random cool-down and the after-attack wait. Other peers probe slowly, so that a new master takes over.
// It sits beside the enemy (its calls travel on the enemy's view) and is on while the melee part is shown.
class EnemyAtack : public Component {
public:
    float cooldownOfAtack = 0;
    float timingForAtack = 0;
    int16_t damage = 0;
    float distanceOnCanAttack = 0;
    float distanceWithoutAttack = 0;
    std::string animationAttackName = "Atack";
    std::string animationIdleName = "idle";
    EnemyAI* enemyAI = nullptr;
    NetView* pView = nullptr;
    CoroutineHandle attack;

    // Shows or hides the melee part and starts or stops the probe.
    void setOn(bool on);
    bool on() const { return on_; }
    bool CheckEntityIsClose();
    void EndAttack();
    Routine SearchingForAtack();
    Routine Attack(Ref<Entity> entity);
    // "EnemyAtackRPC"
    void EnemyAtackRPC(bool animeStart, bool newStop);

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnDisable() override;

private:
    bool victimAmong(const std::vector<RaycastHit2D>& hits, Ref<Entity>& out) const;
    bool master() const;
    bool on_ = false;
    CoroutineHandle probe_;
    std::vector<RaycastHit2D> hits_;
};

}  // namespace bw
