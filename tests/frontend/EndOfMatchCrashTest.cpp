/*
 * Kills a running game at random moments around the end of a match and checks that the saved
 * record stays consistent. Each round plays in a separate process on the same data folder; the
 * test then opens the preferences that process left behind and reads the player's record and the
 * mark of the last banked match. Money and mark must change together or not at all, and each
 * round's result is the starting point of the next.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "combat/CombatEvents.hpp"
#include "combat/PlayerData.hpp"
#include "content/GameComponents.hpp"
#include "core/LangSystem.hpp"
#include "driver/DeviceRoom.hpp"
#include "match/GameManager.hpp"
#include "platform/engine/Events.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/ui/Widgets.hpp"
#include "progression/MatchRewards.hpp"
#include "progression/SaveSerialization.hpp"
#include "progression/SaveSystem.hpp"
#include "support/KilledFork.hpp"

using namespace bw;

namespace {

constexpr int16_t kMatchMoney = 77;

// A desktop player: from the main menu into the survival arena, the soldier dies with 77 match money (the end of
// the match banks it), then the end screen runs on until the process is killed.
[[noreturn]] void playAndDie(const std::filesystem::path& dir, int readyFd, int framesBeforeDeath) {
    // Ends the process by signal after 30 seconds, so a hung game cannot stay behind.
    alarm(30);
    driver::DeviceRoom room([&] {
        driver::DeviceRoomOptions o;
        o.registerComponents = registerGameComponents;
        o.dataDir = dir;
        return o;
    }());
    App& app = room.addDevice("Solo");
    // Each early exit has its own code, which shows how far the game got. _exit skips the exit
    // handlers and static destructors.
    if (!room.loadScene(0, "Main menu")) _exit(3);
    {
        AppScope s(app);
        GameObject::Create("SaveSystem")->AddComponent<SaveSystem>();
        GameObject::Create("LangSystem")->AddComponent<LangSystem>();
        app.prefs().SetInt("GameplayTutorial", 10);
        if (!pressWidget(app, "Canvas/Play")) _exit(4);
    }
    auto started = [&] {
        AppScope s(app);
        GameManager* gm = GameManager::inst();
        return gm && gm->matchStarted && gm->myPlayerData && gm->myCharacterControl;
    };
    if (!room.stepUntil(started, 600)) _exit(5);
    {
        AppScope s(app);
        GameManager* gm = GameManager::inst();
        gm->myPlayerData->setMoney(kMatchMoney);
        // Reported only once the match runs and the money is set, so a round that counts as ready
        // had something to bank.
        test::tellReady(readyFd);
    }
    // The kill may come before the death, while the match is banked, or on the end screen after it.
    room.step(framesBeforeDeath);
    {
        AppScope s(app);
        GameManager* gm = GameManager::inst();
        events<SoldierDied>(app).raise(SoldierDied{gm->myCharacterControl, true});
    }
    for (;;) room.step();
}

}  // namespace

TEST(EndOfMatchCrash, AKillAtAnyMomentOfTheEndOfAMatchNeverBanksItTwiceNorLosesTheRecord) {
    auto dir = std::filesystem::temp_directory_path() / ("bw-endcrash-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    constexpr int kRounds = 16;
    // A fixed seed repeats the same delays on every run, though where a kill lands still depends
    // on the machine's speed.
    std::mt19937 gen(20261224);
    std::uniform_int_distribution<int> delayMicros(0, 40000);
    std::uniform_int_distribution<int> framesBefore(0, 6);
    int banked = 0;
    int64_t money = -1;
    std::string lastMark;
    for (int round = 0; round < kRounds; ++round) {
        auto killed = test::killPartway([&](int readyFd) { playAndDie(dir, readyFd, framesBefore(gen)); }, 20000,
                                        std::chrono::microseconds(delayMicros(gen)));
        ASSERT_TRUE(killed.ready) << "round " << round << ": the match never started";
        ASSERT_TRUE(killed.bySignal) << "round " << round << ": ended early";

        auto prefs = openPrefs(dir, "Solo");
        ASSERT_TRUE(prefs);
        auto record = SaveSerialization::ReadFrom(*prefs);
        ASSERT_TRUE(record) << "round " << round << ": the record was lost";
        std::string mark = MatchBank::LastBanked(*prefs);
        // A new player starts with 40, so after the first round the record must hold 40, or 117 if
        // the match was banked.
        if (money < 0) money = 40;  // the first round made a new player
        // A changed mark says that the match was banked. From 40, a new mark demands 117 and an
        // old one demands 40; 194 would mean paid twice, and 117 under the old mark paid without
        // being noted.
        bool paid = mark != lastMark;
        ASSERT_EQ(record->money, money + (paid ? kMatchMoney : 0))
            << "round " << round << ": " << (paid ? "banked, but not once" : "paid without its mark");
        banked += paid;
        money = record->money;
        lastMark = mark;
    }
    std::printf("[ crash    ] %d ends of a match killed, %d of them banked\n", kRounds, banked);
    // If every kill came before the banking, the checks above would pass without having seen a
    // payment.
    EXPECT_GT(banked, 0) << "no end of match was ever banked: the test proved nothing";
    std::filesystem::remove_all(dir);
}
