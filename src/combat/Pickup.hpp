#pragma once
#include <cstdint>

namespace bw {

class GameObject;

// A weapon lying on the arena floor, as the soldiers and enemies that walk over it see it. The arena's pickups
// (arena/Items) are these; a floor probe finds one through the collider it hits (layer 12).
class Pickup {
public:
    virtual uint8_t pickupWeapon() const = 0;
    // Bought in the in-match shop by this device's player: its buyer takes it without the button.
    virtual bool pickupFromShop() const = 0;
    // Removes the pickup for everyone; whoever takes it calls this once.
    virtual void TakingItem() = 0;

    // The pickup a probe's collider belongs to, or nullptr.
    static Pickup* of(const GameObject* hit);

protected:
    Pickup() = default;
    ~Pickup() = default;
};

}  // namespace bw
