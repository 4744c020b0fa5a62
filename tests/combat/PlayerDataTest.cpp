/*
 * Tests what a soldier takes over when it enters the arena and how its state reaches other
 * devices. The Enlistment tests run one device: they fill the save record or the match manager's
 * cached values, spawn a soldier and read the result. The other tests run two or three devices on
 * the in-process network, act on one of them, step frames until the effect has travelled, and
 * compare the copies elsewhere. Managers belong to a device, so an AppScope selects whose
 * GameManager or soldier the code is working with.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ArenaFixture.hpp"
#include "NetArena.hpp"
#include "combat/PlayerData.hpp"
#include "core/GameData.hpp"
#include "match/GameManager.hpp"
#include "platform/net/NetPlayer.hpp"
#include "platform/net/NetRoom.hpp"
#include "platform/physics2d/BoxCollider2D.hpp"
#include "platform/prefs/Prefs.hpp"
#include "progression/SaveSystem.hpp"

using namespace bw;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kTemplateSpeed = 3.0f;  // the soldier template's speedConst

// One entry and its expected outcome. The speed is added to kTemplateSpeed, while cooldown is the
// whole multiplier; armor is combined with the template's own flag, so true means "left as it
// was".
struct UpgradeRow {
    int character;
    std::vector<int> owned;
    int16_t addHP, addDamage;
    uint8_t kind;
    float speed, cooldown;
    bool armor;
};

// Soldiers entering the arena alone, one after another, each with the character and upgrades of the save record.
struct Enlistment : ::testing::Test {
    // The app is declared before the scope because the scope refers to it and has to be destroyed
    // first.
    App app{test::arenaConfig("enlist")};
    AppScope scope{app};

    // The match manager stays in this arena, since the tests for rejoining players reach it
    // through GameManager::inst().
    void SetUp() override { ASSERT_TRUE(app.scenes().loadSceneNow("Game map_0")); }
    // The save record is written before the soldier is created, because the soldier takes its
    // character and upgrades from it on entry. The list of owned upgrades is replaced as a whole,
    // so nothing carries over from an earlier call. Returns null when no soldier could be created.
    CharacterControl* enter(int character, std::vector<int> owned) {
        SaveSystem::sv().character = character;
        SaveSystem::sv().availableSkills = std::move(owned);
        GameObject* g = app.scenes().Instantiate("Player", {-4, -1, 0});
        app.Step(kFrame);
        return g ? g->GetComponent<CharacterControl>() : nullptr;
    }
};

}  // namespace

TEST_F(Enlistment, EachCharacterTakesItsUpgradesOnce) {
    // Character 4 without upgrades has -40, so it enters with 260 health; its three upgrades raise
    // that to -20 and 280. Applying upgrades twice would show at once: character 1 would get 70
    // extra health instead of 35.
    const std::vector<UpgradeRow> rows = {
        {1, {2, 3, 4}, 35, 10, 2, 0.4f, 0.8f, true},
        {1, {4}, 0, 0, 0, 0.4f, 0.8f, true},  // the third upgrade adds health only on top of the second
        {2, {6, 7, 8}, 20, 8, 3, 0, 0.8f, true},
        {2, {8}, 0, 0, 0, 0, 0.8f, true},
        {3, {}, 0, 0, 0, 0.4f, 1.0f, true},
        {3, {10, 11, 12}, 25, 10, 1, 1.2f, 0.7f, true},
        {3, {12}, 0, 0, 0, 1.2f, 0.7f, true},
        {4, {}, -40, 0, 0, 0, 1.0f, false},
        {4, {14, 15, 16}, -20, 8, 4, 0, 0.8f, false},
        {4, {16}, -40, 0, 0, 0, 0.8f, false},
        {5, {18, 19, 20}, 40, 10, 4, 0.4f, 0.8f, true},
        // Another character's upgrades do nothing.
        {5, {2, 3, 4, 10, 11, 12}, 0, 0, 0, 0, 1.0f, true},
    };
    // Armour is the template's (character 1 leaves it as it is); only character 4 takes it off.
    CharacterControl* first = enter(1, {});
    ASSERT_NE(first, nullptr);
    const bool templateArmor = first->armor;
    Destroy(&first->gameObject());
    // A frame runs after Destroy so that the next soldier enters without this one.
    app.Step(kFrame);
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "character " << r.character << ", " << r.owned.size() << " upgrades");
        CharacterControl* cc = enter(r.character, r.owned);
        ASSERT_NE(cc, nullptr);
        PlayerData* pd = cc->playerData;
        ASSERT_NE(pd, nullptr);
        EXPECT_EQ(pd->plChar, r.character);
        EXPECT_EQ(cc->plChar, r.character);
        EXPECT_EQ(pd->addHP, r.addHP);
        EXPECT_EQ(pd->addDamage, r.addDamage);
        EXPECT_EQ(pd->addDamageWithTypeGuns, r.kind);
        EXPECT_NEAR(cc->speedConst, kTemplateSpeed + r.speed, 1e-5f);
        // The current speed has to follow the upgraded speedConst, not stay at the template's
        // value.
        EXPECT_NEAR(cc->speed, cc->speedConst, 1e-5f);
        EXPECT_NEAR(cc->multipleColldownOfSkill, r.cooldown, 1e-5f);
        EXPECT_EQ(cc->armor, r.armor && templateArmor);
        EXPECT_EQ(cc->HP(), 300 + r.addHP);
        EXPECT_FLOAT_EQ(cc->multipleBackwardSpeed, r.character == 3 ? 1.0f : 0.67f);
        // Starting money, once.
        EXPECT_EQ(pd->Money(), 40);
        Destroy(&cc->gameObject());
        app.Step(kFrame);
    }
}

TEST_F(Enlistment, ABadChosenCharacterPlaysTheFirstAndSaysSo) {
    // 9 lies outside 1..5, so the soldier falls back to character 1 and the log names the rejected
    // value.
    CharacterControl* cc = enter(9, {});
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->plChar, 1);
    EXPECT_TRUE(app.log().contains("the chosen character 9 is not one of 1..5"));
}

TEST_F(Enlistment, ARejoiningPlayerGetsItsMoneyScoreAndWeaponBack) {
    GameManager* gm = GameManager::inst();
    ASSERT_NE(gm, nullptr) << "the arena brings its match manager";
    // The cached values have to be in place before the soldier enters, as it takes them over then.
    // The 300 replaces the usual starting money of 40 and is not added to it.
    gm->cachedMoney = 300;
    gm->cachedScore = 12;
    gm->cachedPlGun = 9;
    CharacterControl* cc = enter(2, {});
    ASSERT_NE(cc, nullptr);
    PlayerData* pd = cc->playerData;
    EXPECT_EQ(gm->myPlayerData, pd);
    EXPECT_EQ(gm->myCharacterControl, cc);
    EXPECT_EQ(pd->Money(), 300);
    EXPECT_EQ(pd->Score(), 12);
    EXPECT_EQ(cc->plGun, 9);
    EXPECT_EQ(cc->activeAmmo(), 20);
    EXPECT_EQ(gm->moneyCounterTarget, 300);
    ASSERT_EQ(gm->players.size(), 1u);
    EXPECT_EQ(gm->players[0], pd);
    EXPECT_EQ(cc->gameObject().name, "P_" + pd->nickname);
}

TEST_F(Enlistment, TheCachedWeaponSurvivesAnEntrySpawnThatWaitsForAFreeSpot) {
    GameManager* gm = GameManager::inst();
    ASSERT_NE(gm, nullptr);
    gm->cachedMoney = 300;
    gm->cachedScore = 12;
    gm->cachedPlGun = 9;
    // Past the tutorial, the entry spawn hands out the chosen weapon, 4.
    app.prefs().SetInt("GameplayTutorial", 5);
    SaveSystem::sv().weapon = 4;
    // Every spot is taken at first, so the entry spawn tries again until the blocker goes.
    GameObject* blocker = GameObject::Create("Blocker");
    blocker->setLayer(13);
    blocker->AddComponent<BoxCollider2D>()->setSize({400, 60});
    CharacterControl* cc = enter(2, {});
    ASSERT_NE(cc, nullptr);
    // These 20 frames, a third of a second, pass with the spots blocked; the 20 after the blocker
    // is gone leave time for a new try.
    for (int i = 0; i < 20; ++i) app.Step(kFrame);
    Destroy(blocker);
    for (int i = 0; i < 20; ++i) app.Step(kFrame);
    EXPECT_FALSE(cc->isDead);
    // Without this check the weapon test could pass merely because the entry spawn, which would
    // hand out weapon 4, had not run yet.
    EXPECT_NE(cc->transform().position(), (Vector3{-4, -1, 0})) << "the entry spawn has happened";
    EXPECT_EQ(cc->playerData->Money(), 300);
    EXPECT_EQ(cc->plGun, 9);
    EXPECT_EQ(cc->activeAmmo(), 20);
}

// Two devices in a room, each with the arena's match manager; A's soldier is watched from B.
struct MoneyRoom : ::testing::Test {
    test::NetArena room;
    App* a = nullptr;
    App* b = nullptr;
    CharacterControl* mine = nullptr;
    CharacterControl* onB = nullptr;

    void SetUp() override {
        a = &room.add("A");
        b = &room.add("B");
        // A has to join first: as device 0 it creates the room that B then enters.
        ASSERT_TRUE(room.join(*a));
        ASSERT_TRUE(room.join(*b));
        mine = room.spawnSoldier(*a, {-4, -1, 0});
        ASSERT_NE(mine, nullptr);
        // The condition also stores the copy it finds, so onB is set once the wait succeeds.
        ASSERT_TRUE(room.stepUntil([&] { return (onB = test::NetArena::copyOf(*b, *mine)) != nullptr; }));
        room.step(5);
    }
    // GameManager::inst() answers for the device in scope, so the scope is switched for the length
    // of the lookup.
    GameManager* gmOf(App& app) {
        AppScope s(app);
        return GameManager::inst();
    }
};

TEST_F(MoneyRoom, MoneyChangesOnTheOwnersDeviceAndEveryCopyFollows) {
    EXPECT_EQ(mine->playerData->Money(), 40);
    EXPECT_EQ(onB->playerData->Money(), 40);
    ASSERT_EQ(gmOf(*b)->players.size(), 1u);
    EXPECT_EQ(gmOf(*b)->players[0], onB->playerData);

    struct Step {
        int set;
        int16_t stored;
    };
    // Money is held between 0 and 32767, the top of int16_t: -5 becomes 0 and 40000 becomes 32767.
    // A bare cast would turn 40000 into -25536.
    for (const Step& s : std::vector<Step>{{250, 250}, {-5, 0}, {40000, 32767}}) {
        SCOPED_TRACE(s.set);
        // Read before the change, so that a refresh on B can be told from earlier ones.
        int before = gmOf(*b)->topRefreshes;
        {
            AppScope sc(*a);
            mine->playerData->setMoney(s.set);
        }
        EXPECT_EQ(mine->playerData->Money(), s.stored);
        EXPECT_EQ(gmOf(*a)->moneyCounterTarget, s.stored);
        ASSERT_TRUE(room.stepUntil([&] { return onB->playerData->Money() == s.stored; }));
        EXPECT_GT(gmOf(*b)->topRefreshes, before);
    }

    // A peer's copy does not move the owner's money, nor its own.
    {
        AppScope sc(*b);
        onB->playerData->setMoney(999);
    }
    // Ten frames give a wrongly sent change time to reach A; both sides must still hold the 32767
    // from the last step above.
    room.step(10);
    EXPECT_EQ(onB->playerData->Money(), 32767);
    EXPECT_EQ(mine->playerData->Money(), 32767);
}

TEST_F(MoneyRoom, ALateJoinerRebuildsIdentityAndWeaponFromStoredCalls) {
    {
        AppScope s(*a);
        // Gun 13 goes into the first slot, ChangeWeapon moves to the other slot, and TakeWeapon
        // fills that one with gun 4. The late joiner must end with slots 13 and 4 and with gun 4
        // in hand.
        mine->playerData->SwitchGun(13, true, -1);
        mine->ChangeWeapon();
        mine->TakeWeapon(4);
        mine->playerData->setMoney(120);
    }
    room.step(10);

    // C is added only after these calls have gone out, so it can know them only from what the room
    // has kept.
    App& c = room.add("C");
    ASSERT_TRUE(room.join(c));
    CharacterControl* onC = nullptr;
    ASSERT_TRUE(room.stepUntil([&] { return (onC = test::NetArena::copyOf(c, *mine)) != nullptr; }));
    room.step(10);

    const PlayerData& owner = *mine->playerData;
    const PlayerData& seen = *onC->playerData;
    EXPECT_EQ(seen.nickname, owner.nickname);
    EXPECT_EQ(onC->gameObject().name, "P_" + owner.nickname);
    EXPECT_EQ(seen.plChar, owner.plChar);
    EXPECT_EQ(seen.addHP, owner.addHP);
    EXPECT_EQ(seen.rank, owner.rank);
    EXPECT_EQ(onC->HP(), 300 + owner.addHP);
    EXPECT_FLOAT_EQ(onC->speedConst, mine->speedConst);
    EXPECT_EQ(onC->armor, mine->armor);
    EXPECT_EQ(seen.nicknameText, owner.nickname);
    EXPECT_EQ(onC->plGun, 4);
    EXPECT_EQ(onC->plGuns[0], 13);
    EXPECT_EQ(onC->plGuns[1], 4);
    // The right number is not enough: the weapon's object on the body must be switched on too.
    EXPECT_TRUE(onC->currentBody()->FindChild("Weapons/gun4")->activeSelf());
    // The scope stays open to the end of the test, as the lookups below need C's match manager.
    AppScope s(c);
    ASSERT_NE(GameManager::inst(), nullptr);
    EXPECT_NE(std::find(GameManager::inst()->players.begin(), GameManager::inst()->players.end(), onC->playerData),
              GameManager::inst()->players.end());
}

TEST(PlayerDataOnline, ASoldierWhoseOwnerDroppedOutVanishesAfterTheTimeToLive) {
    test::NetArena room;
    App& a = room.add("A");
    App& b = room.add("B");
    RoomOptions o = test::NetHarness::defaultRoom();
    o.PlayerTtl = 2000;
    ASSERT_TRUE(room.harness.connect(0));
    ASSERT_TRUE(room.harness.createRoom(0, "arena", o));
    ASSERT_TRUE(room.join(b));
    CharacterControl* mine = room.spawnSoldier(a, {-4, -1, 0});
    ASSERT_NE(mine, nullptr);
    CharacterControl* onB = nullptr;
    ASSERT_TRUE(room.stepUntil([&] { return (onB = test::NetArena::copyOf(b, *mine)) != nullptr; }));
    room.step(5);
    // The label is checked separately later on. activeSelf reports an object's own flag, so the
    // label has to be switched off itself.
    GameObject* label = onB->playerData->nicknameTxt.get();
    ASSERT_NE(label, nullptr);

    room.net.dropClient(a);
    // Inactive for the time-to-live (2 s) plus 5 s it stays; then it is hidden below the arena.
    room.harness.stepSeconds(6.5);
    EXPECT_TRUE(onB->gameObject().activeSelf());
    // 6.5 s falls half a second short of the 7 s limit, so the copy was still shown. At 60 frames
    // a second, 120 more frames allow 2 s, which puts the hiding between 6.5 and 8.5 s.
    ASSERT_TRUE(room.stepUntil([&] { return !onB->gameObject().activeSelf(); }, 120));
    EXPECT_FLOAT_EQ(onB->transform().position().y, -7.0f);
    EXPECT_FALSE(label->activeSelf());
    EXPECT_TRUE(b.log().contains("SetActive off by timeout of unstable state"));
}

TEST_F(MoneyRoom, ALateJoinerSeesEveryPlayersCurrentMoney) {
    {
        AppScope s(*a);
        // Two changes in a row make sure that the newcomer ends with the latest value, 75, and not
        // with 120 or the starting 40.
        mine->playerData->setMoney(120);
        mine->playerData->setMoney(75);
    }
    room.step(10);
    App& c = room.add("C");
    ASSERT_TRUE(room.join(c));
    CharacterControl* onC = nullptr;
    ASSERT_TRUE(room.stepUntil([&] { return (onC = test::NetArena::copyOf(c, *mine)) != nullptr; }));
    room.step(10);
    EXPECT_EQ(onC->playerData->Money(), 75);
    EXPECT_EQ(onB->playerData->Money(), 75);
    AppScope s(c);
    ASSERT_EQ(GameManager::inst()->players.size(), 1u);
    EXPECT_EQ(GameManager::inst()->players[0]->Money(), 75);
}

TEST_F(MoneyRoom, AMoneyUpdateShowsAHiddenCopyAgain) {
    {
        AppScope s(*b);
        // Only B's copy is hidden; A's soldier stays active. The money call must still reach the
        // inactive copy, store 90 and switch it on again.
        onB->gameObject().SetActive(false);
    }
    {
        AppScope s(*a);
        mine->playerData->setMoney(90);
    }
    ASSERT_TRUE(room.stepUntil([&] { return onB->playerData->Money() == 90; }));
    EXPECT_TRUE(onB->gameObject().activeSelf());
}
