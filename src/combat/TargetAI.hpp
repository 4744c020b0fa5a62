#pragma once
#include "combat/Entity.hpp"

namespace bw {

// An inert practice target: an entity that only has a team.
class TargetAI : public Entity {
public:
    int teamID = 0;

    int TeamID() const override { return teamID; }
    void setTeamID(int value) override { teamID = value; }

    void Deserialize(const FieldReader& f) override;
};

}  // namespace bw
