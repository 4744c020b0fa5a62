#pragma once
#include <cstdint>

namespace bw {

class GameObject;

// An interactive prop of the arena as a fight meets it: soldiers and enemies standing in a door's trigger hold
// it open, bullets that hit a practice target tell it so. The arena's props (arena/Object) are these.
class ArenaProp {
public:
    static constexpr uint8_t kPracticeTarget = 5;

    // 1 and 2 breakable obstacles, 3 shop stand, 4 eraser, 5 practice target; doors carry their own kind.
    virtual uint8_t propKind() const = 0;
    // Called every physics step by whatever stands in the door's trigger.
    virtual void OpenCloseObstacle() = 0;
    // A bullet of this device hit the practice target.
    virtual void sendHitObj() = 0;

    // The prop a collider belongs to, or nullptr.
    static ArenaProp* of(const GameObject* hit);

protected:
    ArenaProp() = default;
    ~ArenaProp() = default;
};

}  // namespace bw
