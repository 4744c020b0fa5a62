#pragma once
#include <cstdint>

#include "platform/engine/Component.hpp"
#include "platform/engine/Math.hpp"

namespace bw {

class NetView;

// Every moving actor of an arena: a player's soldier, a computer enemy, a practice target. Entities with
// equal TeamID are allies.
class Entity : public Component {
public:
    bool isDead = false;
    bool isInInviz = false;  // invisible or mid-teleport: auto-aim ignores it
    bool facingRight = true;
    int facingRightInt = 1;
    int facingLeftInt = -1;
    int16_t money = 0;
    NetView* pView = nullptr;

    virtual int TeamID() const = 0;
    virtual void setTeamID(int value) = 0;

    bool IsAlly(const Entity& other) const { return TeamID() == other.TeamID(); }

    // Armour: bullets lose a quarter of their damage and stop in it. Soldiers and enemies keep their own flag.
    virtual bool Armored() const { return false; }
    // A small body (the beasts and the lighter bots): aim goes in lower at it.
    virtual bool SmallBody() const { return false; }
    // A hit on an entity without a network identity (a practice target): no call carries it, so it lands here.
    virtual void struckWithoutNetwork(int16_t /*damage*/) {}

protected:
    // The creation step.
    void Awake() override;
    void Start() override {}
    // The frame step: the edge wrap.
    void Update() override;
    void FixedUpdate() override {}

    // Whether this copy moves itself across the seam. Non-soldiers do so only on the master client.
    virtual bool wrapsItself() const;
    // Around a wrap: a soldier hides the jump of its emitters and moves the camera with it.
    virtual void beforeEdgeWrap() {}
    virtual void afterEdgeWrap(float /*dx*/) {}

    // Carries the object across the seam when it stands beyond an edge marker.
    void EdgeWrap();
    // Puts the object at `world` unless it stands exactly there already: every write, even of the same place,
    // marks the object and its colliders moved, for the physics scene to look at again.
    void placeAt(Vector3 world);
};

}  // namespace bw
