/*
 * Runs the end of a match on several connected devices: banking the rewards, the award screen, the
 * vote for the next match, adverts, and paid respawns in co-op. The first fixture plays a
 * deathmatch with fixed standings, which its tests end early, usually tapping through the awards
 * before they vote, wait or watch an advert. The second puts two devices in co-op and raises a
 * death by hand. Calls that use the current app open a scope for the device meant, since each
 * device has its own save record, language and managers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MatchDevices.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/CombatEvents.hpp"
#include "match/EndScreen.hpp"
#include "core/LangSystem.hpp"
#include "match/PlayNextSystem.hpp"
#include "match/UIMoney.hpp"
#include "platform/engine/Events.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetRoom.hpp"
#include "platform/text/Culture.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Widgets.hpp"
#include "progression/AdsManager.hpp"
#include "progression/GPGManager.hpp"
#include "progression/MatchRewards.hpp"
#include "progression/SaveSerialization.hpp"

using namespace bw;

namespace {

// Three devices in a deathmatch that is about to end, with match money 120, 80 and 50.
struct EndOfMatch : ::testing::Test, test::MatchDevices {
    // Device 0 is the richest and so the winner. With the 40 each record starts from, the stored
    // balances become 160, 120 and 90.
    const std::vector<int16_t> money = {120, 80, 50};

    void SetUp() override {
        // All devices are added before the first one enters the match.
        for (const char* n : {"A", "B", "C"}) add(n);
        for (size_t d = 0; d < 3; ++d) enter(d);
        for (size_t d = 0; d < 3; ++d) {
            AppScope s(*devices[d]);
            SaveSystem::sv().money = 40;
            gm(d).myPlayerData->setMoney(money[d]);
            // Scores of 100, 200 and 300 run opposite to the money, so a place taken from score
            // instead of money would show.
            gm(d).myPlayerData->setScore(static_cast<int16_t>(100 * (d + 1)));
        }
        // Each device has set the values of its own player; these steps let them reach the others
        // before standings are compared.
        arena.step(5);
    }
    void endMatch() {
        shortenMatch(2);
        // The devices end the match each on their own, so the wait is for all three and not just
        // for the first.
        ASSERT_TRUE(arena.stepUntil([&] { return gm(0).GameOver && gm(1).GameOver && gm(2).GameOver; }, 600));
    }
    bool press(size_t d, std::string_view path) {
        AppScope s(*devices[d]);
        return pressWidget(*devices[d], path);
    }
    std::string text(size_t d, std::string_view path) {
        AppScope s(*devices[d]);
        GameObject* o = devices[d]->scenes().find(path);
        Text* t = o ? o->GetComponent<Text>() : nullptr;
        // A missing object and an object without a Text give the same marker.
        return t ? t->text : "<none>";
    }
    std::string timer(size_t d) {
        AppScope s(*devices[d]);
        return EndScreen::inst()->playNextTimer->GetComponent<Text>()->text;
    }
    bool shown(size_t d, std::string_view path) { return widgetShown(*devices[d], path); }
    // Reads what was written to the preferences, not the live record, so it shows what would
    // survive a restart. Empty if there is no record.
    std::optional<SaveSerialization> stored(size_t d) { return SaveSerialization::ReadFrom(devices[d]->prefs()); }
    // Until every device's end screen shows its buttons, the awards tapped through.
    void throughTheAwards() {
        // The result of the tap is not checked; the wait below decides whether the awards were
        // passed.
        for (size_t d = 0; d < 3; ++d) press(d, "Canvas/GameOver");
        ASSERT_TRUE(arena.stepUntil([&] { return gm(0).awardsShown && gm(1).awardsShown && gm(2).awardsShown; }, 60 * 20));
    }
};

}  // namespace

TEST_F(EndOfMatch, EveryDeviceBanksItsMatchIntoItsStoredRecordOnce) {
    endMatch();
    for (size_t d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        ASSERT_TRUE(gm(d).lastRewards);
        const MatchOutcome& o = gm(d).lastOutcome;
        EXPECT_EQ(o.winner, d == 0);
        EXPECT_EQ(o.place, static_cast<int>(d) + 1);
        // The winner gets 100. The others get 20 and 30, which is a tenth of their scores here.
        EXPECT_EQ(gm(d).lastRewards->expGain, d == 0 ? 100 : 10 * (d + 1));
        auto record = stored(d);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->money, 40 + money[d]);
        // Equal to the gain alone, because these records start with no experience.
        EXPECT_EQ(record->rang, gm(d).lastRewards->expGain);
        // A winner in a room of three starts a chain.
        EXPECT_EQ(record->winInARowChallenge_Wins, d == 0 ? 1 : 0);
        AppScope s(*devices[d]);
        EXPECT_EQ(SaveSystem::sv().money, record->money);
        // The end of the match slows time to 0.3 on each device, so waits measured in game time
        // take longer from here on.
        EXPECT_FLOAT_EQ(Time::timeScale(), 0.3f);
        // The board holds the whole balance in millionths: 160 is sent as 160,000,000.
        EXPECT_EQ(GPGManager::lastScore(*devices[d], GPGManager::leaderboardForbes), record->money * 1'000'000);
    }
    // Reaching the end again pays nothing twice.
    {
        AppScope s(*devices[0]);
        // Clearing the flag by hand lets EndGame be called once more on the same match. The
        // rewards are then empty and the balance stays at 160.
        gm(0).GameOver = false;
        gm(0).EndGame();
        EXPECT_FALSE(gm(0).lastRewards);
        EXPECT_EQ(SaveSystem::sv().money, 40 + money[0]);
    }
    EXPECT_EQ(stored(0)->money, 40 + money[0]);

    throughTheAwards();
    Culture en;
    EXPECT_EQ(text(0, "Canvas/GameOver/Exp"), "++ 100 exp");
    // The line ends on the whole balance, 90 for this device, and not on the 50 earned in the
    // match.
    EXPECT_EQ(text(2, "Canvas/GameOver/Money"), UIMoney::FinishedText(en, "›› ", 40 + money[2]));
    for (size_t d = 0; d < 3; ++d) {
        EXPECT_TRUE(shown(d, "Canvas/GameOver/WatchAd"));
        EXPECT_TRUE(shown(d, "Canvas/GameOver/Quit"));
        EXPECT_TRUE(shown(d, "Canvas/GameOver/PlayNext"));  // the tutorial is over on these devices
    }
}

TEST_F(EndOfMatch, AllVotingMovesTheRoomOnAtOnceTogether) {
    endMatch();
    throughTheAwards();
    std::vector<Ref<GameManager>> before;
    // Kept to see the old managers go. These references turn false once the objects are destroyed.
    for (size_t d = 0; d < 3; ++d) before.emplace_back(&gm(d));
    for (size_t d = 0; d < 3; ++d) ASSERT_TRUE(press(d, "Canvas/GameOver/PlayNext"));
    arena.step(3);
    // Counted on device 0 but including the votes of the other two, so the votes have travelled
    // through the room.
    EXPECT_EQ(PlayNextSystem::PlayersReadyCount(*devices[0]), 3);
    ASSERT_TRUE(arena.stepUntil([&] {
        for (size_t d = 0; d < 3; ++d) {
            AppScope s(*devices[d]);
            GameManager* now = GameManager::inst();
            // The old manager has to be gone first; otherwise a match that had already started
            // could satisfy the wait before the room moved on.
            if (!now || before[d] || !now->matchStarted) return false;
        }
        return true;
    }, 60 * 10));
    for (size_t d = 0; d < 3; ++d) {
        EXPECT_TRUE(client(d).InRoom());
        EXPECT_FALSE(gm(d).GameOver);
        // The default of -1 keeps a value that was never written apart from a stored 0.
        EXPECT_EQ(devices[d]->prefs().GetInt("GameMapBeforeLast", -1), 0);
    }
    int32_t map = -1;
    EXPECT_TRUE(client(0).CurrentRoom()->CustomProperties().tryGet(RoomProps::map, map));
    // The next arena is another one, and every device plays it.
    EXPECT_GE(map, 1);
    EXPECT_LE(map, 5);
    for (size_t d = 0; d < 3; ++d)
        EXPECT_EQ(devices[d]->scenes().activeSceneName(), "Game map_" + std::to_string(map)) << "device " << d;
}

TEST_F(EndOfMatch, AtTheTimeOutVotersMoveOnAndTheOthersLeave) {
    endMatch();
    throughTheAwards();
    ASSERT_TRUE(press(1, "Canvas/GameOver/PlayNext"));
    // Two digits, the point and two digits make five characters, so this holds while at least 10
    // seconds are left.
    EXPECT_EQ(timer(1).size(), 5u);  // "26.48": counting down from 30
    Ref<GameManager> before(&gm(1));
    // 31 seconds' worth of steps at 60 a second, one more than the countdown of 30.
    ASSERT_TRUE(arena.stepUntil([&] { return !client(0).InRoom(); }, 60 * 31));
    // The devices do not have to leave on the same step, so the others get a few more before they
    // are checked.
    arena.step(3);
    EXPECT_FALSE(client(2).InRoom());
    EXPECT_TRUE(client(1).InRoom());
    EXPECT_EQ(timer(0), "0.00");
    // The voter's old manager must be gone and a new match running, though it is now alone in the
    // room.
    ASSERT_TRUE(arena.stepUntil([&] {
        AppScope s(*devices[1]);
        return !before && GameManager::inst() && GameManager::inst()->matchStarted;
    }, 60 * 5));
}

TEST_F(EndOfMatch, WithoutAVoteEveryoneLeavesAtTheTimeOut) {
    endMatch();
    // One second past the limit, so that the time-out has surely been handled on all three.
    seconds(PlayNextSystem::secondsToWait + 1);
    for (size_t d = 0; d < 3; ++d) EXPECT_FALSE(client(d).InRoom()) << d;
    EXPECT_EQ(devices[0]->prefs().GetInt("GameMapBeforeLast", -1), 0);
}

TEST_F(EndOfMatch, TheDevelopmentAdvertPaysTheMatchMoneyOnceMore) {
    // Set before the match ends, so that this provider is in place when the button is pressed.
    devices[2]->prefs().SetString(AdsManager::kProviderSetting, "development");
    endMatch();
    throughTheAwards();
    ASSERT_TRUE(press(2, "Canvas/GameOver/WatchAd"));
    EXPECT_FALSE(client(2).InRoom() && gm(2).rewardID != 0);
    // Nothing is granted at the press; the reward comes after the advert has run, within the 4
    // seconds below.
    EXPECT_EQ(AdsManager::rewardID(*devices[2]), 0);
    seconds(4);
    EXPECT_EQ(gm(2).rewardID, 1);
    // 40 + 2 * 50 = 140: the match money is paid a second time on top of what was banked.
    EXPECT_EQ(stored(2)->money, 40 + 2 * money[2]);
    // This board gets the doubled match money without the 40 saved before: 100 in millionths is
    // 100,000,000.
    EXPECT_EQ(GPGManager::lastScore(*devices[2], GPGManager::leaderboardMultiplayerBountyHunters),
              int64_t{money[2]} * 2'000'000);
    EXPECT_TRUE(GPGManager::granted(*devices[2], GPGManager::achivNeedMoreMoney));
}

TEST_F(EndOfMatch, AFailedAdvertLeavesTheMatchAsBanked) {
    devices[2]->prefs().SetString(AdsManager::kProviderSetting, "development-fail");
    endMatch();
    throughTheAwards();
    ASSERT_TRUE(press(2, "Canvas/GameOver/WatchAd"));
    // A failure is reported within a few steps, so the 4 seconds of a full advert are not needed.
    arena.step(3);
    EXPECT_EQ(gm(2).rewardID, 0);
    EXPECT_EQ(stored(2)->money, 40 + money[2]);
    // Needed for the language lookup on the next line; text() opens a scope of its own.
    AppScope s(*devices[2]);
    EXPECT_EQ(text(2, "Canvas/GameOver/WatchAd/Text"), LangSystem::lng().nope);
}

namespace {

struct Coop : ::testing::Test, test::MatchDevices {
    void SetUp() override {
        // Set before the devices are added and enter, so that the match they join is a co-op one.
        mode = GameMode::PVE;
        add("A");
        add("B");
        enter(0);
        enter(1);
    }
    void die(size_t d) {
        AppScope s(*devices[d]);
        // Raises the death event for the device's own soldier directly, so no damage has to be
        // dealt.
        events<SoldierDied>(*devices[d]).raise(SoldierDied{gm(d).myCharacterControl, true});
    }
    std::string price(size_t d) {
        AppScope s(*devices[d]);
        return EndScreen::inst()->deadInPVECost->text;
    }
    int16_t money(size_t d) { return gm(d).myPlayerData->Money(); }
    void setMoney(size_t d, int m) {
        AppScope s(*devices[d]);
        gm(d).myPlayerData->setMoney(m);
    }
    bool panel(size_t d) { return widgetShown(*devices[d], "Canvas/DeadInPVE"); }
    void press(size_t d, std::string_view path) {
        AppScope s(*devices[d]);
        // A fatal failure here ends this helper but not the test that called it.
        ASSERT_TRUE(pressWidget(*devices[d], path)) << path;
    }
};

}  // namespace

TEST_F(Coop, TheRespawnPriceRisesByThirtyFivePerBoughtRespawn) {
    // Enough for all three purchases: 300 goes to 275, 215 and 120.
    setMoney(1, 300);
    const int prices[] = {25, 60, 95};
    for (int p : prices) {
        die(1);
        EXPECT_TRUE(panel(1));
        EXPECT_EQ(price(1), "£" + std::to_string(p));
        // Read after the death, so the difference is the price alone.
        int16_t before = money(1);
        press(1, "Canvas/DeadInPVE/ForMoney");
        EXPECT_FALSE(panel(1));
        EXPECT_EQ(money(1), before - p);
        arena.step(3);
    }
    // Not enough money: the balance stops at 0 and the soldier comes back all the same.
    setMoney(1, 10);
    die(1);
    // Three respawns were bought, so the price is now 25 + 3 * 35 = 130. Paying it from 10 leaves
    // 0 and not -120.
    press(1, "Canvas/DeadInPVE/ForMoney");
    EXPECT_EQ(money(1), 0);
}

TEST_F(Coop, AFailedRespawnAdvertOffersTheBasePriceOnce) {
    devices[1]->prefs().SetString(AdsManager::kProviderSetting, "development-fail");
    setMoney(1, 300);
    die(1);
    press(1, "Canvas/DeadInPVE/ForMoney");  // 25; the next price is 60
    die(1);
    EXPECT_EQ(price(1), "£60");
    press(1, "Canvas/DeadInPVE/ForAd");
    arena.step(2);
    // The failed advert puts the base price on the panel in place of the 60.
    EXPECT_EQ(price(1), "£25");
    int16_t before = money(1);
    press(1, "Canvas/DeadInPVE/ForMoney");
    EXPECT_EQ(money(1), before - 25);
    die(1);
    // The cheap respawn still counted as a purchase: with two bought the price is 25 + 2 * 35 =
    // 95, not 60.
    EXPECT_EQ(price(1), "£95");
}

TEST_F(Coop, ARespawnAdvertPaysTwentyAndRespawns) {
    devices[1]->prefs().SetString(AdsManager::kProviderSetting, "development");
    setMoney(1, 100);
    die(1);
    press(1, "Canvas/DeadInPVE/ForAd");
    // The panel stays up while the advert runs, and the soldier is not back until it ends.
    EXPECT_TRUE(panel(1));
    seconds(4);
    EXPECT_FALSE(panel(1));
    // The 20 is added to the 100 and no respawn price is taken.
    EXPECT_EQ(money(1), 120);
}
