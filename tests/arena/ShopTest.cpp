#include <gtest/gtest.h>

#include <string>

#include "ArenaRoom.hpp"
#include "arena/Shop.hpp"
#include "audio/AudioSystem.hpp"
#include "combat/PlayerData.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "progression/QuestHooks.hpp"
#include "progression/SaveSystem.hpp"

using namespace bw;

namespace {

Shop* shopOn(App& a) {
    AppScope s(a);
    return Shop::inst();
}

// The shop of device d offers what a new player's save record unlocks.
void newPlayerShop(App& a) {
    AppScope s(a);
    SaveSystem::sv().availableWeaponsInShop = {1, 2, 3, 4, 7, 8, 11, 13, 16};
    Shop::inst()->lockItems();
}

GameObject* item(App& a, int id) {
    AppScope s(a);
    return shopOn(a)->itemsGroup->FindChild("Gun_" + std::to_string(id));
}

// Presses the item's button as the panel binds it.
void buy(App& a, int id) {
    AppScope s(a);
    Shop* shop = Shop::inst();
    if (!shop->shopIsOpen) shop->ShopOpenAndClose();
    GameObject* it = item(a, id);
    shop->CashingPrice(it->child(3)->GetComponent<Text>());
    shop->BuyWeapon(id);
}

int16_t money(test::ArenaRoom& m, size_t d) { return m.soldiers[d]->playerData->Money(); }

void setMoney(test::ArenaRoom& m, size_t d, int v) {
    AppScope s(m.app(d));
    m.soldiers[d]->playerData->setMoney(static_cast<int16_t>(v));
}

const std::string& lastUiSound(App& a) {
    AppScope s(a);
    return AudioSystem::inst()->AudioUI->lastOneShot();
}

}  // namespace

// Each way a purchase goes: paid and dropped in front of the buyer, who takes it at once; too poor or locked,
// the failure click and nothing else; in developer mode neither stops it. A purchase counts for quest 7.
TEST(Shop, PurchasePaths) {
    struct Case {
        const char* what;
        int weapon, money;
        bool devMode, bought;
    };
    // Weapon 7 is in the shop from the start (150); 9 is offered but locked (170); developer mode buys it anyway.
    const Case cases[] = {{"enough money", 7, 200, false, true},
                          {"not enough money", 7, 149, false, false},
                          {"exactly the price", 7, 150, false, true},
                          {"locked", 9, 1000, false, false},
                          {"developer mode", 9, 1000, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ArenaRoom m;
        m.join("Alpha", 1, 1);
        m.join("Bravo", 2, 2);
        m.place(0, {-3, -1.5f});
        m.place(1, {6, -1.5f});
        m.arm(0, 2);
        newPlayerShop(m.app(0));
        {
            AppScope s(m.app(0));
            SaveSystem::sv().DevMode = c.devMode;
            SaveSystem::sv().curQuests = {7};  // buy weapons: 40 a purchase
            SaveSystem::sv().curAmountsForQuests = {240};
        }
        setMoney(m, 0, c.money);
        m.step(2);
        buy(m.app(0), c.weapon);
        m.step(3);
        {
            AppScope s(m.app(0));
            EXPECT_EQ(QuestHooks::amount(7), c.bought ? 280.0f : 240.0f);
            EXPECT_EQ(test::questLines(), c.bought ? 1 : 0) << "completion is announced once";
        }
        CharacterControl* alpha = m.soldiers[0];
        if (c.bought) {
            EXPECT_EQ(money(m, 0), c.money - shopOn(m.app(0))->priceOf(c.weapon));
            EXPECT_EQ(alpha->plGun, c.weapon) << "the buyer takes its weapon without the button";
            EXPECT_EQ(alpha->inactiveSlotGun(), 2) << "the weapon in hand went to the empty slot first";
        } else {
            EXPECT_EQ(money(m, 0), c.money);
            EXPECT_EQ(alpha->plGun, 2);
            AppScope s(m.app(0));
            EXPECT_EQ(lastUiSound(m.app(0)), AudioSystem::inst()->FailClickSound);
        }
        EXPECT_EQ(shopOn(m.app(0))->shopIsOpen, !c.bought) << "the panel closes after a purchase";
    }
}

// A soldier that buys while dead pays at once and finds the weapon in front of it once it is back.
TEST(Shop, BuyingWhileDeadDropsOnRespawn) {
    test::ArenaRoom m;
    m.join("Alpha", 1, 1);
    m.join("Bravo", 2, 2);
    m.place(0, {-3, -1.5f});
    newPlayerShop(m.app(0));
    setMoney(m, 0, 300);
    m.hit(0, 0, 999, 1);
    ASSERT_TRUE(m.stepUntil([&] { return m.soldiers[0]->isDead; }, 60));
    buy(m.app(0), 8);
    EXPECT_EQ(money(m, 0), 300 - 160);
    EXPECT_NE(m.soldiers[0]->plGun, 8);
    ASSERT_TRUE(m.stepUntil([&] { return !m.soldiers[0]->isDead; }, 60 * 8));
    EXPECT_TRUE(m.stepUntil([&] { return m.soldiers[0]->plGun == 8; }, 30)) << "dropped at the respawned soldier";
}

// The open panel shows what the money affords, restyling only when the money changed since the last look;
// offered weapons that are not unlocked carry the lock label.
TEST(Shop, PanelStylesByMoneyAndLocks) {
    test::ArenaRoom m;
    m.join("Alpha", 1, 1);
    App& a = m.app(0);
    Shop* shop = shopOn(a);
    newPlayerShop(a);
    GameObject* locked = item(a, 9);
    EXPECT_TRUE(locked->child(4)->activeSelf());
    EXPECT_FALSE(item(a, 7)->child(4)->activeSelf());
    EXPECT_NEAR(locked->GetComponent<Image>()->color.a, Shop::inactiveItemBGAlpha, 1e-6);

    setMoney(m, 0, 100);
    {
        AppScope s(a);
        shop->ShopOpenAndClose();
    }
    m.step(2);
    EXPECT_EQ(shop->restyles(), 1);
    Image* seven = item(a, 7)->GetComponent<Image>();
    EXPECT_NEAR(seven->color.a, Shop::inactiveItemBGAlpha, 1e-6) << "150 is out of reach";
    EXPECT_FLOAT_EQ(item(a, 1)->GetComponent<Image>()->color.a, 0.25758514f) << "60 is affordable";
    m.seconds(3);
    EXPECT_EQ(shop->restyles(), 1) << "the same money restyles nothing";
    setMoney(m, 0, 200);
    m.seconds(1.1);
    EXPECT_EQ(shop->restyles(), 2);
    EXPECT_FLOAT_EQ(seven->color.a, 0.25758514f);
    EXPECT_NEAR(locked->GetComponent<Image>()->color.a, Shop::inactiveItemBGAlpha, 1e-6) << "locked stays dim";
}
