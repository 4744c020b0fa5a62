#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "combat/WeaponPrices.hpp"
#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/SceneSingleton.hpp"

namespace bw {

class Text;
class WidgetAnimation;

// The in-match shop of an arena: the panel where a soldier spends match money on weapons, and the arena's
// price list per weapon id (the WeaponPrices the death drop and the eraser's buy-back read). A bought weapon
// is not handed over: it drops as a pickup in front of the buyer, whose copy alone is marked as bought.
class Shop : public Component, public WeaponPrices, public SceneSingleton<Shop> {
public:
    using SceneSingleton<Shop>::inst;
    static constexpr float inactiveItemBGAlpha = 0.0990712121129036f;

    std::vector<int16_t> pricesOfWeapons;  // by weapon id
    std::string pricesFile = "data/shop.json";
    // One child per offered weapon, named by a four-character prefix and the weapon id; its children: two
    // images, the name, the price ("£" and the amount), the lock label.
    Ref<GameObject> itemsGroup;
    std::string weaponsPortal = "BoughtWeapon";  // the holder of a bought weapon, made on the network
    Ref<GameObject> panel;                       // shown while the shop is open
    Ref<GameObject> shopButton;                  // the button that opens it (what the interface shows and hides)
    bool shopIsOpen = false;
    Ref<Text> price;  // the price label of the item just pressed
    Ref<WidgetAnimation> animeShopButton;
    std::vector<int> lockedItems;
    float waiting = 1;
    Ref<Text> Title, Money;

    // The price of weapon `id`; 0 (with a warning) for an id the list does not cover.
    int16_t priceOf(int id) const override;

    void ShopOpenAndClose();
    void CashingPrice(Text* label);
    void BuyWeapon(int itemID);
    // Dims and labels the offered weapons the save record has not unlocked (done at the first frame).
    void lockItems();
    // How many times the open panel restyled its items (asserted by tests).
    int restyles() const { return restyles_; }

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void loadPrices();
    void bindItems();
    void restyle(int money);
    Routine refresh();
    Routine dropWhenAlive(int itemID);
    void dropWeapon(int itemID);
    static int priceOnLabel(const Text* label);
    bool pricesFromScene_ = false;
    bool active_ = true;
    bool seenMoney_ = false;
    int lastMoney_ = 0;
    int restyles_ = 0;
    CoroutineHandle refreshCor_;
};

}  // namespace bw
