#pragma once
#include "combat/Entity.hpp"

namespace bw {

// An inert practice target: an entity that only has a team, and counts what strikes it.
class TargetAI : public Entity {
public:
    int teamID = 0;
    int hitsTaken = 0;
    int damageTaken = 0;

    void struckWithoutNetwork(int16_t damage) override {
        ++hitsTaken;
        damageTaken += damage;
    }

    int TeamID() const override { return teamID; }
    void setTeamID(int value) override { teamID = value; }

    void Deserialize(const FieldReader& f) override;
};

}  // namespace bw
