#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "combat/WeaponPrices.hpp"
#include "platform/engine/Component.hpp"
#include "platform/engine/SceneSingleton.hpp"

namespace bw {

// The in-match shop of an arena. For now it holds the arena's price list per weapon id (the WeaponPrices the
// soldier reads); the shop panel itself comes later.
class Shop : public Component, public WeaponPrices, public SceneSingleton<Shop> {
public:
    using SceneSingleton<Shop>::inst;

    std::vector<int16_t> pricesOfWeapons;  // by weapon id
    std::string pricesFile = "data/shop.json";

    // The price of weapon `id`; 0 (with a warning) for an id the list does not cover.
    int16_t priceOf(int id) const override;

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void loadPrices();
    bool pricesFromScene_ = false;
};

}  // namespace bw
