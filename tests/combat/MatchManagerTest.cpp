/*
 * Checks the match manager's health bar, heal purchase, weapon button and end of match against one
 * soldier. Each test changes the soldier or its PlayerData, or presses a button, and then reads
 * the manager's fields without stepping a frame. The manager therefore has to be up to date as
 * soon as the call returns.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ArenaFixture.hpp"
#include "LoneSoldier.hpp"
#include "combat/PlayerData.hpp"
#include "core/GameData.hpp"
#include "match/GameManager.hpp"
#include "platform/audio/AudioSource.hpp"

using namespace bw;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The match manager's read-outs and buttons, with a soldier of this device and no room.
struct Manager : test::LoneSoldier {
    GameManager* gm = nullptr;
    AudioSource* sounds = nullptr;

    Manager() : LoneSoldier("manager") {}

    void SetUp() override {
        placeSoldier();
        // A failed ASSERT leaves only placeSoldier, so SetUp has to stop here itself or the
        // manager would get null pointers.
        if (HasFatalFailure()) return;
        GameObject* m = GameObject::Create("GameManager");
        sounds = m->AddComponent<AudioSource>();
        gm = m->AddComponent<GameManager>();
        gm->myCharacterControl = soldier;
        gm->myPlayerData = data;
    }
};

struct HealRow {
    int hp, bonus, money;
    int healed, moneyAfter;
};

}  // namespace

TEST_F(Manager, TheHealthBarShowsHealthAboveAndBelowTheWarning) {
    data->addHP = 100;
    soldier->setHP(300);
    EXPECT_FLOAT_EQ(gm->hpFill, 1.0f);
    EXPECT_FLOAT_EQ(gm->hpFillUpper, 0.0f);
    EXPECT_FALSE(gm->hpAdditiveRedShown);
    soldier->setHP(450);
    EXPECT_FLOAT_EQ(gm->hpFillUpper, 0.5f);
    soldier->setHP(110);
    // 110 / 300 = 0.3667, and the green part of the colour is half of that, 0.1833.
    EXPECT_NEAR(gm->hpFill, 0.3667f, 1e-4f);
    EXPECT_TRUE(gm->hpAdditiveRedShown);
    EXPECT_TRUE(gm->almostDead);
    EXPECT_NEAR(gm->hpColor.g, 0.1833f, 1e-4f);
    EXPECT_EQ(gm->hpColor.r, 1.0f);
    soldier->setHP(200);
    EXPECT_FALSE(gm->hpAdditiveRedShown);
    EXPECT_FALSE(gm->almostDead);
    EXPECT_EQ(gm->hpColor, Color::white());
}

TEST_F(Manager, TheHealCostsFortyAndNeverPassesFullHealth) {
    // Full health is 300 plus the bonus: 250 gains only 50, 100 gains the whole 100, and 400 with
    // a bonus of 100 gains nothing but still pays the 40.
    const std::vector<HealRow> rows = {
        {250, 0, 100, 50, 60},
        {100, 0, 100, 100, 60},
        {400, 100, 100, 0, 60},
        {100, 0, 39, 0, 39},  // too little money: only the click
    };
    gm->SetVeryFuncBtn(2);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.hp);
        data->addHP = static_cast<int16_t>(r.bonus);
        soldier->setHP(r.hp);
        data->setMoney(r.money);
        gm->OnVeryFuncBtn();
        EXPECT_EQ(soldier->HP(), r.hp + r.healed);
        EXPECT_EQ(data->Money(), r.moneyAfter);
        EXPECT_EQ(sounds->lastOneShot(), r.money >= 40 ? gm->audioHealthUp : gm->audioClick);
    }
}

TEST_F(Manager, TheContextButtonChangesWeaponsAndTheMatchEndsOnce) {
    data->SwitchGun(8, true, -1);
    gm->SetVeryFuncBtn(1);
    // The first press goes to the bare hands, which show no ammo; the second returns to gun 8.
    gm->OnVeryFuncBtn();
    EXPECT_EQ(soldier->plGun, 0);
    EXPECT_EQ(gm->ammoText, "");
    gm->OnVeryFuncBtn();
    EXPECT_EQ(soldier->plGun, 8);
    EXPECT_EQ(gm->ammoText, "25");
    EXPECT_EQ(gm->ammoMaxText, "75");

    gm->EndGame();
    gm->EndGame();
    EXPECT_TRUE(gm->GameOver);
    EXPECT_EQ(gm->endGameCalls, 1);
}
