#include "arena/Shop.hpp"


#include <nlohmann/json.hpp>

#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/JsonRead.hpp"

namespace bw {

namespace {
bool toPrices(const std::vector<int>& in, std::vector<int16_t>& out, const std::string& where) {
    std::vector<int16_t> prices;
    prices.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] < 0 || in[i] > 32767) {
            Log::Warning("Shop: price {} of weapon {} in {} is not a 16-bit amount; the list is not used", in[i], i,
                         where);
            return false;
        }
        prices.push_back(static_cast<int16_t>(in[i]));
    }
    out = std::move(prices);
    return true;
}
}  // namespace

void Shop::Deserialize(const FieldReader& f) {
    f.read("pricesFile", pricesFile);
    std::vector<int> prices;
    if (f.read("pricesOfWeapons", prices)) pricesFromScene_ = toPrices(prices, pricesOfWeapons, gameObject().name);
}

void Shop::Awake() {
    SceneSingleton<Shop>::bindInstance(app(), *this, this);
    WeaponPrices::bindInstance(app(), *this, this);
    if (!pricesFromScene_) loadPrices();
}

void Shop::OnDestroy() {
    SceneSingleton<Shop>::unbindInstance(app(), this);
    WeaponPrices::unbindInstance(app(), this);
}

void Shop::loadPrices() {
    if (pricesFile.empty()) return;
    auto path = app().assetsDir() / pricesFile;
    std::string error;
    auto read = readJsonTable(path, "pricesOfWeapons", true, error);
    if (!read) {
        Log::Warning("Shop: {}; every weapon is priced 0", error);
        return;
    }
    const nlohmann::json& doc = *read;
    std::vector<int> prices;
    for (const auto& v : doc["pricesOfWeapons"]) {
        int price = 0;
        if (!v.is_number_integer() || !jsonNumber(v, price)) {
            Log::Warning("Shop: {} has a price that is not a whole number; every weapon is priced 0", path.string());
            return;
        }
        prices.push_back(price);
    }
    toPrices(prices, pricesOfWeapons, path.string());
}

int16_t Shop::priceOf(int id) const {
    if (id >= 0 && static_cast<size_t>(id) < pricesOfWeapons.size()) return pricesOfWeapons[static_cast<size_t>(id)];
    Log::Warning("Shop: no price for weapon {}", id);
    return 0;
}

}  // namespace bw
