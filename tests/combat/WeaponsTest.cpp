#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ArenaFixture.hpp"
#include "LoneSoldier.hpp"
#include "NetArena.hpp"
#include "combat/PlayerData.hpp"
#include "core/GameData.hpp"
#include "match/GameManager.hpp"
#include "platform/anim/SpriteRenderer.hpp"
#include "platform/audio/AudioSource.hpp"
#include "progression/GPGManager.hpp"
#include "progression/SaveSystem.hpp"

using namespace bw;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// One device alone in the first arena, with the game data and a match manager whose reload button is an
// object of its own. The soldier has no network identity, so it is this device's.
struct Armory : test::LoneSoldier {
    GameManager* gm = nullptr;
    GameObject* reloadBtn = nullptr;

    Armory() : LoneSoldier("armory") {}

    void SetUp() override {
        placeSoldier();
        if (HasFatalFailure()) return;
        // The manager comes after the soldier's first frame, so the soldier stays where it was put.
        gm = GameObject::Create("GameManager")->AddComponent<GameManager>();
        reloadBtn = GameObject::Create("ReloadButton");
        gm->reloadWeaponBtn = reloadBtn;
        gm->myCharacterControl = soldier;
        gm->myPlayerData = data;
    }
    void take(int gun) { data->SwitchGun(gun, true, -1); }
    float now() { return static_cast<float>(app.time().time); }
    // Steps until `done` holds; the game time it took, or -1.
    float stepUntil(const std::function<bool()>& done, float maxSeconds = 6) {
        float start = now();
        while (now() - start < maxSeconds) {
            app.Step(kFrame);
            if (done()) return now() - start;
        }
        return -1;
    }
};

struct TableRow {
    int gun;
    int16_t magazine, reserve;
    float scope, aimPos;
};

}  // namespace

TEST_F(Armory, EachWeaponComesWithItsMagazineReserveAndModifiers) {
    SaveSystem::sv().folderAmmo = 32767;
    const std::vector<TableRow> rows = {
        {1, 32767, 0, 0.0f, 0.8f},  {2, 33, 33, 0.5f, 0.8f},   {3, 6, 24, 0.0f, 0.8f},    {4, 10, 30, 0.0f, 0.8f},
        {5, 3, 6, 0.0f, 0.8f},      {6, 25, 75, 0.5f, 1.1f},   {7, 33, 99, 1.0f, 1.1f},   {8, 25, 75, 1.0f, 1.1f},
        {9, 20, 60, 1.0f, 1.1f},    {10, 30, 90, 1.0f, 1.1f},  {11, 27, 81, 1.0f, 1.1f},  {12, 5, 15, 3.0f, 1.9f},
        {13, 17, 51, 2.0f, 1.9f},   {14, 10, 30, 2.0f, 1.9f},  {15, 5, 10, 2.0f, 1.9f},   {16, 100, 200, 0.95f, 1.1f},
        {17, 70, 210, 0.95f, 1.1f}, {18, 7, 14, 2.0f, 1.1f},
        // Past the table: the magazine of the weapon before (18) stays, the reserve is two of it.
        {19, 7, 14, 0.0f, 1.1f},
        {0, 0, 0, 0.0f, 0.8f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.gun);
        take(r.gun);
        EXPECT_EQ(soldier->activeSlotGun(), r.gun);
        EXPECT_EQ(soldier->maxAmmoPerMagazine, r.magazine);
        EXPECT_EQ(soldier->ammoOneGun, r.magazine);
        EXPECT_EQ(soldier->maxAmmoOneGun, r.reserve);
        EXPECT_FLOAT_EQ(soldier->scopeModificator, r.scope);
        EXPECT_FLOAT_EQ(soldier->aimPosModificator, r.aimPos);
    }
    // Bare hands have no magazine: the read-out is empty.
    EXPECT_EQ(gm->ammoText, "");
    EXPECT_EQ(gm->ammoMaxText, "");
    take(9);
    EXPECT_EQ(gm->ammoText, "20");
    EXPECT_EQ(gm->ammoMaxText, "60");
}

TEST_F(Armory, AnEmptyMagazineReloadsAndIsRefilledBeforeTheSoundEnds) {
    take(10);
    const float sound = soldier->reloadTimeOf(10);
    ASSERT_GT(sound, 0.8f);
    soldier->ammoOneGun = 0;
    soldier->AskForReloadWeapon();
    ASSERT_TRUE(soldier->isReloading);
    EXPECT_EQ(soldier->ammoOneGun, -1);
    AudioSource* as = soldier->WeaponsReloadAS.get();
    ASSERT_NE(as, nullptr);
    EXPECT_TRUE(as->isPlaying());
    EXPECT_EQ(as->clip, "reload_10");
    EXPECT_FALSE(reloadBtn->activeSelf());

    // The refill lands on the first physics step past the sound's length minus 0.8 s.
    float refill = stepUntil([&] { return soldier->ammoOneGun != -1; });
    EXPECT_GE(refill, sound - 0.8f);
    EXPECT_LE(refill, sound - 0.8f + 0.02f + kFrame);
    EXPECT_EQ(soldier->ammoOneGun, 30);
    EXPECT_EQ(soldier->maxAmmoOneGun, 60);
    EXPECT_EQ(gm->ammoText, "30");
    EXPECT_EQ(gm->ammoMaxText, "60");
    EXPECT_TRUE(soldier->isReloading);
    float done = stepUntil([&] { return !soldier->isReloading; });
    EXPECT_NEAR(refill + done, sound, 0.02f + kFrame);
    EXPECT_FLOAT_EQ(soldier->reloadFill, 1.0f);

    // Two more reloads empty the reserve; the next empty magazine clicks once and then waits at -1.
    for (int16_t left : {30, 0}) {
        soldier->ammoOneGun = 0;
        soldier->AskForReloadWeapon();
        ASSERT_GT(stepUntil([&] { return !soldier->isReloading; }), 0);
        EXPECT_EQ(soldier->ammoOneGun, 30);
        EXPECT_EQ(soldier->maxAmmoOneGun, left);
    }
    soldier->ammoOneGun = 0;
    soldier->AskForReloadWeapon();
    EXPECT_FALSE(soldier->isReloading);
    EXPECT_EQ(soldier->ammoOneGun, -1);
    soldier->AskForReloadWeapon();
    EXPECT_EQ(soldier->ammoOneGun, -1);
    gm->reloadWeapon();  // the button refuses a magazine at -1
    EXPECT_FALSE(soldier->isReloading);
}

TEST_F(Armory, AReloadWithRoundsLeftKeepsOneInTheChamber) {
    take(10);
    soldier->ammoOneGun = 12;
    soldier->GoMayBeReload();
    EXPECT_TRUE(reloadBtn->activeSelf());  // 12 is below two thirds of 30, and the reserve holds a magazine
    gm->reloadWeapon();
    ASSERT_TRUE(soldier->isReloading);
    ASSERT_GT(stepUntil([&] { return !soldier->isReloading; }), 0);
    EXPECT_EQ(soldier->ammoOneGun, 31);
    EXPECT_EQ(soldier->maxAmmoOneGun, 60);
    soldier->GoMayBeReload();
    EXPECT_FALSE(reloadBtn->activeSelf());

    // A reserve that is not counted refills without shrinking.
    soldier->maxAmmoOneGun = -1;
    soldier->ammoOneGun = 5;
    soldier->startReload();
    ASSERT_GT(stepUntil([&] { return !soldier->isReloading; }), 0);
    EXPECT_EQ(soldier->ammoOneGun, 31);
    EXPECT_EQ(soldier->maxAmmoOneGun, -1);
}

TEST_F(Armory, SwitchingWeaponsCancelsTheReload) {
    take(10);  // slot 0
    soldier->ChangeWeapon();
    take(7);  // slot 1
    soldier->ammoTwoGun = 0;
    soldier->AskForReloadWeapon();
    ASSERT_TRUE(soldier->isReloading);
    app.StepFrames(20);
    ASSERT_EQ(soldier->ammoTwoGun, -1);

    soldier->ChangeWeapon();  // back to weapon 10 in slot 0
    EXPECT_FALSE(soldier->isReloading);
    EXPECT_EQ(soldier->ammoTwoGun, 0);  // the magazine left waiting becomes empty
    EXPECT_FLOAT_EQ(soldier->reloadFill, 1.0f);
    EXPECT_EQ(soldier->plGun, 10);
    EXPECT_EQ(soldier->ammoOneGun, 30);
    app.StepFrames(static_cast<int>(soldier->reloadTimeOf(7) * 60) + 10);
    EXPECT_EQ(soldier->ammoTwoGun, 0);
    EXPECT_EQ(soldier->maxAmmoTwoGun, 99);
}

TEST_F(Armory, SwappingToAnEmptySlotLeavesBareHandsAndShowsTheWeaponOnTheBody) {
    take(9);
    soldier->ammoOneGun = 7;
    SpriteRenderer* front = soldier->secondWeaponFront.get();
    SpriteRenderer* back = soldier->secondWeaponBack.get();
    ASSERT_TRUE(front && back);
    EXPECT_EQ(back->sprite, "");

    soldier->ChangeWeapon();
    EXPECT_EQ(soldier->plGun, 0);
    EXPECT_FALSE(soldier->firstGunActive);
    EXPECT_EQ(back->sprite, "weapon_09");  // long guns hang on the back
    EXPECT_EQ(front->sprite, "");
    GameObject* body = soldier->currentBody();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->FindChild("Weapons/LHand")->activeSelf());
    EXPECT_FALSE(body->FindChild("Weapons/gun9")->activeSelf());

    // A pistol picked up in bare hands goes into the hand; the other slot keeps weapon 9.
    soldier->TakeWeapon(4);
    EXPECT_EQ(soldier->plGun, 4);
    EXPECT_TRUE(body->FindChild("Weapons/gun4")->activeSelf());
    EXPECT_FALSE(body->FindChild("Weapons/LHand")->activeSelf());
    EXPECT_EQ(back->sprite, "weapon_09");

    // Back to weapon 9: its half-used magazine is still there; the pistol now rides at the hip.
    soldier->ChangeWeapon();
    EXPECT_EQ(soldier->plGun, 9);
    EXPECT_EQ(soldier->ammoOneGun, 7);
    EXPECT_EQ(front->sprite, "weapon_04");
    EXPECT_EQ(back->sprite, "");

    // Both slots full: a new weapon replaces the one in hand.
    soldier->TakeWeapon(13);
    EXPECT_EQ(soldier->plGuns[0], 13);
    EXPECT_EQ(soldier->plGuns[1], 4);

    // Carrying weapons 5 and 15 together is an achievement.
    soldier->TakeWeapon(5);
    EXPECT_FALSE(GPGManager::granted(app, GPGManager::achivNiceSet));
    soldier->ChangeWeapon();
    soldier->TakeWeapon(15);
    EXPECT_TRUE(GPGManager::granted(app, GPGManager::achivNiceSet));
}

TEST_F(Armory, WeaponOneUsesTheStoredAmmunitionAndOnlyClicksWhenEmpty) {
    SaveSystem::sv().folderAmmo = 3;
    take(1);
    EXPECT_EQ(soldier->maxAmmoPerMagazine, 3);
    EXPECT_EQ(soldier->maxAmmoOneGun, 0);
    soldier->ammoOneGun = 0;
    soldier->AskForReloadWeapon();
    EXPECT_FALSE(soldier->isReloading);
    EXPECT_EQ(soldier->ammoOneGun, -1);
    EXPECT_FALSE(reloadBtn->activeSelf());
}

TEST_F(Armory, AReloadWaitsOutATimeFreeze) {
    take(9);
    soldier->ammoOneGun = 0;
    soldier->AskForReloadWeapon();
    app.StepFrames(10);
    gm->freezeTime = true;
    AudioSource* as = soldier->WeaponsReloadAS.get();
    app.StepFrames(6 * 60);
    EXPECT_EQ(soldier->ammoOneGun, -1);
    EXPECT_TRUE(soldier->isReloading);
    EXPECT_TRUE(as->isPaused());
    gm->freezeTime = false;
    ASSERT_GT(stepUntil([&] { return !soldier->isReloading; }), 0);
    EXPECT_EQ(soldier->ammoOneGun, 20);
}

// Weapons on several devices: the owner switches, every copy follows, and only the latest switch is stored.
TEST(WeaponsOnline, CopiesFollowTheOwnersSwitchesAndALateJoinerGetsTheLatest) {
    test::NetArena room;
    App& a = room.add("A");
    App& b = room.add("B");
    ASSERT_TRUE(room.join(a));
    ASSERT_TRUE(room.join(b));
    CharacterControl* mine = room.spawnSoldier(a, {-4, -1, 0});
    ASSERT_NE(mine, nullptr);
    CharacterControl* onB = nullptr;
    ASSERT_TRUE(room.stepUntil([&] { return (onB = test::NetArena::copyOf(b, *mine)) != nullptr; }));
    room.step(5);

    {
        AppScope s(a);
        mine->playerData->SwitchGun(9, true, -1);
        mine->ChangeWeapon();  // to the empty slot: bare hands, weapon 9 on the back
        mine->TakeWeapon(3);
    }
    ASSERT_TRUE(room.stepUntil([&] { return onB->plGun == 3; }));
    room.step(5);
    EXPECT_EQ(onB->plGuns[0], 9);
    EXPECT_EQ(onB->plGuns[1], 3);
    EXPECT_EQ(onB->secondWeaponBack->sprite, "weapon_09");
    EXPECT_TRUE(onB->currentBody()->FindChild("Weapons/gun3")->activeSelf());
    EXPECT_FALSE(onB->currentBody()->FindChild("Weapons/gun9")->activeSelf());
    // Copies never count ammunition; the owner does.
    EXPECT_EQ(onB->ammoOneGun, 0);
    EXPECT_EQ(mine->ammoTwoGun, 6);

    // The owner's empty magazine clicks on every peer.
    {
        AppScope s(a);
        mine->ammoTwoGun = 0;
        mine->maxAmmoTwoGun = 0;
        mine->AskForReloadWeapon();
    }
    room.step(10);
    AudioSource* shotsOnB = onB->WeaponsShotsAS.get();
    ASSERT_NE(shotsOnB, nullptr);
    EXPECT_EQ(shotsOnB->lastOneShot(), "noAmmo");

    App& c = room.add("C");
    ASSERT_TRUE(room.join(c));
    CharacterControl* onC = nullptr;
    ASSERT_TRUE(room.stepUntil([&] { return (onC = test::NetArena::copyOf(c, *mine)) != nullptr; }));
    room.step(10);
    EXPECT_EQ(onC->plGun, 3);
    EXPECT_EQ(onC->plGuns[0], 9);
    EXPECT_EQ(onC->plGuns[1], 3);
    EXPECT_TRUE(onC->currentBody()->FindChild("Weapons/gun3")->activeSelf());
}
