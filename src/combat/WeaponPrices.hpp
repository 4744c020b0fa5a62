#pragma once
#include <cstdint>

#include "platform/engine/SceneSingleton.hpp"

namespace bw {

// The arena's price of each weapon, which the death drop and the buy-back of a thrown-away weapon read. The
// arena's shop (arena/Shop) provides it; null in an arena without a shop.
class WeaponPrices : public SceneSingleton<WeaponPrices> {
public:
    // The price of weapon `id`; 0 (with a warning) for an id the list does not cover.
    virtual int16_t priceOf(int id) const = 0;

protected:
    WeaponPrices() = default;
    ~WeaponPrices() = default;
};

}  // namespace bw
