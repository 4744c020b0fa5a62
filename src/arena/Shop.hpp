#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.hpp"

namespace bw {

// The in-match shop of an arena. For now it holds the arena's price list per weapon id, which the death drop
// and the buy-back of a thrown-away weapon read; the shop panel itself comes later.
class Shop : public Component {
public:
    static Shop* inst();

    std::vector<int16_t> pricesOfWeapons;  // by weapon id
    std::string pricesFile = "data/shop.json";

    // The price of weapon `id`; 0 (with a warning) for an id the list does not cover.
    int16_t priceOf(int id) const;

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void loadPrices();
    bool pricesFromScene_ = false;
};

}  // namespace bw
