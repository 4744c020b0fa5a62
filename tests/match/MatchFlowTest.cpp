/*
 * Plays matches on several simulated devices that share one in-process network, and checks the
 * match clock, team choice, room closing, reconnection, leaving and the handover of the master
 * role. Tests add their devices first and then enter them in index order, because enter(d) waits
 * until devices 0 to d each see d + 1 soldiers; device 0 creates the room and is its first master.
 * The match advances only while the arena is stepped. GameManager::inst() and SaveSystem::sv()
 * answer for the device whose AppScope is current, so direct calls into a device's game code are
 * made inside one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/AudioSystem.hpp"
#include "MatchDevices.hpp"
#include "combat/NetArena.hpp"
#include "combat/PlayerData.hpp"
#include "core/GameData.hpp"
#include "core/GameEnums.hpp"
#include "match/GameManager.hpp"
#include "platform/audio/MusicScore.hpp"
#include "platform/audio/MusicTable.hpp"
#include "platform/net/NetPlayer.hpp"
#include "platform/net/NetRoom.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/ui/Text.hpp"
#include "progression/SaveSystem.hpp"

using namespace bw;

namespace {

// One simulated frame. Step budgets such as 60 * 30 are therefore seconds times frames, and a
// tolerance of half a frame means two clocks agree to the same frame.
constexpr float kFrame = 1.0f / 60.0f;

// Matches a substring anywhere in the device's log so far, so a negative check covers the whole
// test, not just its last steps.
bool logged(App& a, std::string_view text) {
    const auto& lines = a.log().lines();
    return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.text.find(text) != std::string::npos; });
}

struct Match : ::testing::Test, test::MatchDevices {};

struct ClockRow {
    float seconds;
    const char* text;
};

}  // namespace

TEST(MatchClock, ShowsMinutesAndSecondsWithLeadingZeros) {
    // Fractions are cut, not rounded: 9.99 shows 9 seconds and 3599.5 stays at 59:59. The slightly
    // negative row is a clock that has just run past its end; it must show no minus sign.
    const std::vector<ClockRow> rows = {
        {65.4f, "01:05"}, {600, "10:00"}, {0, "00:00"}, {9.99f, "00:09"}, {3599.5f, "59:59"}, {-0.4f, "00:00"},
    };
    for (const auto& r : rows) EXPECT_EQ(GameManager::clockText(r.seconds), r.text) << r.seconds;
    EXPECT_FLOAT_EQ(GameManager::countFramesInSeconds(60, 480), 8.0f);
}

TEST_F(Match, NewcomersGetTheMissingTeamInTwoAgainstTwo) {
    // Has to come before enter(0), since the mode goes into the room's properties when the first
    // device creates it.
    mode = GameMode::Wingman;
    for (const char* n : {"A", "B", "C"}) add(n);
    enter(0);
    setTeam(0, 0);
    enter(1);
    EXPECT_EQ(teamOf(1), 1);  // sides of 1 and 0
    arena.step(3);
    enter(2);
    EXPECT_EQ(teamOf(2), 0);  // 1 and 1: a tie goes to team 0
    EXPECT_TRUE(logged(*devices[0], "Now WhoIsMissing(): 1"));
}

TEST_F(Match, NewcomersGetTheFirstFreeTeamInADeathmatch) {
    for (const char* n : {"A", "B", "C", "D"}) add(n);
    enter(0);
    setTeam(0, 1);
    enter(1);
    EXPECT_EQ(teamOf(1), 2);
    enter(2);
    EXPECT_EQ(teamOf(2), 3);
    // Leaves a gap at 3, so D's team tells the first free number (3) from one past the highest
    // (5).
    setTeam(2, 4);
    enter(3);
    EXPECT_EQ(teamOf(3), 3);  // teams 1, 2 and 4 are taken
}

TEST_F(Match, ALateJoinersClockIsTheMastersLessTheTravelTime) {
    arena.net.setLatency(0.1);
    add("A");
    add("B");
    enter(0);
    seconds(10);
    float before = gm(0).curretTime;
    EXPECT_NEAR(before, gm(0).timeOfMatch - 10, 0.2f);
    auto& h = arena.harness;
    // Joined by hand instead of through enter(1), which would step on until both soldiers are seen
    // and could pass the frame where B's clock is corrected.
    ASSERT_TRUE(h.connect(1));
    ASSERT_TRUE(h.joinRoom(1, "arena"));
    // Until the master has seen B's player data, B's clock is its own.
    bool corrected = false;
    for (int f = 0; f < 600 && !corrected; ++f) {
        arena.step();
        // Uncorrected, B would lag by the 0.2 s the message travelled.
        corrected = std::fabs(gm(1).curretTime - gm(0).curretTime) < kFrame / 2;
        if (corrected) {
            auto& ps = gm(0).players;
            EXPECT_TRUE(std::any_of(ps.begin(), ps.end(), [](PlayerData* p) { return p && p->nickname == "B"; }));
        }
    }
    ASSERT_TRUE(corrected) << "B " << gm(1).curretTime << " A " << gm(0).curretTime;
    // Both clocks must also run down at the same rate once the correction is made.
    seconds(5);
    EXPECT_NEAR(gm(1).curretTime, gm(0).curretTime, kFrame / 2);
}

TEST_F(Match, TheMatchIsTheRoomsTrackWithoutItsEndingOnDevicesThatJoinedAtDifferentTimes) {
    add("A");
    add("B");
    enter(0);
    seconds(3);
    enter(1);
    const auto& tracks = MusicTable::roles(*devices[0]).game;
    ASSERT_FALSE(tracks.empty());
    AppScope s(*devices[0]);
    int index = AudioSystem::AudioClipIndex();
    ASSERT_GE(index, 0);
    const MusicScore* track = MusicTable::score(*devices[0], tracks.at(static_cast<size_t>(index)));
    ASSERT_NE(track, nullptr);
    // The match stops where the track's ending begins, so the ending is not part of the clock.
    auto length = static_cast<float>(track->length() - track->endingLength());
    EXPECT_FLOAT_EQ(gm(0).timeOfMatch, length);
    EXPECT_FLOAT_EQ(gm(1).timeOfMatch, length);
    seconds(1);
    // The 4 is the 3 s A played alone plus the second just stepped.
    EXPECT_NEAR(gm(0).curretTime, length - 4, 0.5f);  // and the frames the two joins took
    EXPECT_NEAR(gm(1).curretTime, gm(0).curretTime, kFrame / 2);
}

TEST_F(Match, TheRoomClosesWhenThirtyFivePercentOfTheMatchIsLeft) {
    add("A");
    add("B");
    enter(0);
    shortenMatch(200);
    enter(1);
    NetRoom* room = client(0).CurrentRoom();
    ASSERT_TRUE(room->IsOpen());
    EXPECT_EQ(room->PlayerTtl(), 15000);
    EXPECT_EQ(room->EmptyRoomTtl(), 15000);
    // 35% of 200 s is 70 s left on the clock. The budget is the whole match, so a room that stays
    // open fails here.
    ASSERT_TRUE(arena.stepUntil([&] { return !client(0).CurrentRoom()->IsOpen(); }, 60 * 200));
    EXPECT_NEAR(gm(0).curretTime, 70, 2 * kFrame);
    EXPECT_FALSE(client(0).CurrentRoom()->IsVisible());
    arena.step(10);
    EXPECT_FALSE(client(1).CurrentRoom()->IsOpen());
}

TEST_F(Match, TheClockEndsTheMatchOnEveryDeviceAndWarnsOnceAtThirtySeconds) {
    add("A");
    add("B");
    enter(0);
    shortenMatch(40);
    enter(1);
    // Stopping at 25 leaves five seconds after the thirty-second mark in which a repeated warning
    // would show in the counts.
    ASSERT_TRUE(arena.stepUntil([&] { return gm(0).curretTime < 25; }, 60 * 30));
    EXPECT_EQ(gm(0).timerOutingPlays, 1);
    EXPECT_EQ(gm(1).timerOutingPlays, 1);
    EXPECT_TRUE(gm(0).adRequestInLoad);
    // B may end in the same frame as A or one later. The loop allows five, so a slower device
    // fails the check below instead of looping on.
    int frames = 0;
    ASSERT_TRUE(arena.stepUntil([&] { return gm(0).GameOver; }, 60 * 30));
    while (!gm(1).GameOver && frames < 5) arena.step(), ++frames;
    EXPECT_LE(frames, 1);
    EXPECT_EQ(gm(0).timerOutingPlays, 1);
    EXPECT_EQ(gm(0).endGameCalls, 1);
    AppScope s(*devices[0]);
    EXPECT_EQ(gm(0).timer->text, "00:00");
}

TEST_F(Match, ASinglePlayClockCountsUpAndKeepsWarningPastTenMinutes) {
    App& a = add("Solo");
    {
        AppScope s(a);
        gm(0).singleplay = true;
        client(0).setOfflineMode(true);
    }
    ASSERT_TRUE(arena.stepUntil([&] { return client(0).IsConnectedAndReady(); }));
    {
        AppScope s(a);
        ASSERT_TRUE(client(0).CreateRoom("solo", test::NetHarness::defaultRoom()));
    }
    ASSERT_TRUE(arena.stepUntil([&] { return gm(0).matchStarted; }));
    arena.step(2);
    EXPECT_NEAR(gm(0).curretTime, 1, 0.2f);
    EXPECT_FALSE(client(0).CurrentRoom()->IsOpen());  // nothing to wait for alone
    EXPECT_EQ(gm(0).timerOutingPlays, 0);
    // From 599 the clock reaches about 603.5. Even counted from 600, that leaves 3.5 s, enough for
    // a 1 s clip to start three times.
    gm(0).curretTime = 599;
    seconds(4.5);
    EXPECT_GE(gm(0).timerOutingPlays, 3);  // a 1 s clip, replayed
    EXPECT_FALSE(gm(0).GameOver);
}

TEST_F(Match, AReconnectionWithinTheTimeToLiveKeepsMoneyScoreAndWeapon) {
    add("A");
    add("B");
    enter(0);
    setTeam(0, 1);
    enter(1);
    arena.step(10);  // the master's welcome has reached B
    {
        AppScope s(*devices[1]);
        GameManager::inst()->myPlayerData->SwitchGun(8, true, -1);
    }
    // B's soldier has the same view ID on both devices, so this one number finds his copy on each.
    int bView = gm(1).myCharacterControl->pView->ViewID();
    for (size_t d = 0; d < 2; ++d) {  // money and score are counted on every copy
        AppScope s(*devices[d]);
        PlayerData* p = client(d).findView(bView)->gameObject().GetComponent<PlayerData>();
        p->setMoney(150);
        p->setScore(3);
    }
    arena.step(5);
    arena.net.dropClient(*devices[1]);
    arena.step(2);
    EXPECT_TRUE(gm(1).loadingShown);
    EXPECT_TRUE(logged(*devices[1], "Reconnecting.."));
    EXPECT_EQ(gm(1).cachedMoney, 150);
    // Being back in the room does not yet mean having a soldier: the manager's pointers are
    // awaited separately because the checks below dereference them.
    ASSERT_TRUE(arena.stepUntil([&] { return client(1).InRoom() && !gm(1).loadingShown; }, 60 * 20));
    ASSERT_TRUE(arena.stepUntil([&] { return gm(1).myPlayerData && gm(1).myCharacterControl; }, 120));
    arena.step(30);
    AppScope s(*devices[1]);
    GameManager& m = *GameManager::inst();
    EXPECT_EQ(m.myPlayerData->Money(), 150);
    EXPECT_EQ(m.myPlayerData->Score(), 3);
    EXPECT_EQ(m.myCharacterControl->plGun, 8);
    EXPECT_TRUE(logged(*devices[1], "Recconnect is done!"));
    EXPECT_EQ(teamOf(1), 2);  // back in his own team
    // From here the current device is A, but m still refers to B's manager.
    AppScope onA(*devices[0]);
    NetView* copy = client(0).findView(m.myCharacterControl->pView->ViewID());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->gameObject().activeSelf());  // hidden while he was away, shown again
}

TEST_F(Match, ADeviceOffTheNetworkPastTheFirstAttemptKeepsTryingUntilItIsBack) {
    add("A");
    add("B");
    enter(0);
    enter(1);
    arena.net.cutOff(*devices[1], 12);  // the attempt at 11 s fails, the one 2 s later gets in
    // Ends with the cut itself. The attempt at 13 s falls inside the 15 s the room keeps a player,
    // so B can still return to his place.
    seconds(12);
    EXPECT_FALSE(client(1).InRoom());
    EXPECT_TRUE(gm(1).loadingShown);
    ASSERT_TRUE(arena.stepUntil([&] { return client(1).InRoom() && !gm(1).loadingShown; }, 60 * 10));
    EXPECT_TRUE(logged(*devices[1], "Recconnect is done!"));
    EXPECT_EQ(devices[1]->scenes().activeSceneName(), "Game map_0");
}

TEST_F(Match, ADeviceOffTheNetworkPastTheTimeToLiveGoesBackToTheMenu) {
    add("A");
    add("B");
    enter(0);
    enter(1);
    // The cut outlasts that time, so the rejoin is refused, and the refusal is what sends B to the
    // menu.
    arena.net.cutOff(*devices[1], 20);  // the room keeps a dropped player 15 s
    ASSERT_TRUE(arena.stepUntil([&] { return devices[1]->scenes().activeSceneName() == "Main menu"; }, 60 * 30));
    EXPECT_TRUE(logged(*devices[1], "OnJoinRoomFailed is: true"));
    EXPECT_FALSE(client(1).InRoom());
}

TEST_F(Match, NoReconnectionAfterTheEnd) {
    add("A");
    add("B");
    enter(0);
    enter(1);
    gm(1).EndGame();
    arena.net.dropClient(*devices[1]);
    // Longer than the 11 s after which a reconnection attempt is made elsewhere, so an unwanted
    // one would have shown by now.
    seconds(15);
    EXPECT_TRUE(logged(*devices[1], "Disconnect is Ok"));
    EXPECT_FALSE(logged(*devices[1], "Reconnecting.."));
    EXPECT_FALSE(client(1).InRoom());
    EXPECT_FALSE(gm(1).loadingShown);
}

TEST(MatchLeaving, TheTutorialGivesThirtyExperienceUpToAHundred) {
    // The limit looks at the experience before the reward, not after: 80 still earns the full 30
    // and ends at 110, while 100 earns nothing.
    const std::vector<std::pair<int64_t, int64_t>> rows = {{80, 110}, {100, 100}, {0, 30}};
    for (auto [before, after] : rows) {
        // Fresh devices for each row, so the leaving count starts from zero every time.
        test::MatchDevices m;
        App& a = m.add("T");
        AppScope s(a);
        GameManager& g = *GameManager::inst();
        g.mapId = -1;
        g.singleplay = true;
        NetClient::of(a).setOfflineMode(true);
        ASSERT_TRUE(m.arena.stepUntil([&] { return NetClient::of(a).IsConnectedAndReady(); }));
        ASSERT_TRUE(NetClient::of(a).CreateRoom("tutorial", test::NetHarness::defaultRoom()));
        ASSERT_TRUE(m.arena.stepUntil([&] { return g.matchStarted; }));
        SaveSystem::sv().rang = before;
        g.OnLeaveButton(false);
        m.seconds(1.5);
        EXPECT_EQ(SaveSystem::sv().rang, after) << before;
        EXPECT_EQ(a.prefs().GetInt("LeavingCount", 0), 1);
        EXPECT_FALSE(NetClient::of(a).InRoom());
        EXPECT_EQ(a.scenes().activeSceneName(), "Main menu");
    }
}

TEST_F(Match, LeavingAMatchWalksOutOfTheRoomAndTellsTheOthers) {
    add("A");
    add("B");
    enter(0);
    enter(1);
    {
        AppScope s(*devices[1]);
        gm(1).OnLeaveButton(false);
    }
    ASSERT_TRUE(arena.stepUntil([&] { return devices[1]->scenes().activeSceneName() == "Main menu"; }, 120));
    arena.step(5);
    EXPECT_FALSE(client(1).InRoom());
    EXPECT_EQ(devices[1]->scenes().activeSceneName(), "Main menu");
    // The default of -1 shows that leaving really stored the map, here number 0.
    EXPECT_EQ(devices[1]->prefs().GetInt("GameMapBeforeLast", -1), 0);
    EXPECT_TRUE(logged(*devices[0], "Player (B) left room"));
    EXPECT_EQ(playersOn(0), 1);  // B's soldier went with him
    // A alone again: handing over the master role finds nobody.
    AppScope s(*devices[0]);
    gm(0).RechangeMasterClient();
    EXPECT_TRUE(client(0).IsMasterClient());
}

TEST_F(Match, APausedMasterHandsItsRoleToTheNextPlayer) {
    add("A");
    add("B");
    enter(0);
    enter(1);
    {
        AppScope s(*devices[0]);
        gm(0).OnApplicationPause(true);
    }
    // Each client learns of the change on its own, so both views must agree, within one second.
    ASSERT_TRUE(arena.stepUntil([&] { return client(1).IsMasterClient() && !client(0).IsMasterClient(); }, 60));
}
