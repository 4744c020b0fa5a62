/*
 * Takes one device from the main menu through offline matches and back, using the same buttons a
 * player presses. The fixture loads the menu with a save record and languages; its play helper
 * then carries a test to a running match with the interface on screen. One test covers the offline
 * room, the clock, the pause menu and leaving, the other dying and playing on. The game manager is
 * replaced when the arena is loaded again, so it is looked up afresh on each use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/CharacterControl.hpp"
#include "combat/CombatEvents.hpp"
#include "combat/PlayerData.hpp"
#include "content/GameComponents.hpp"
#include "core/GameEnums.hpp"
#include "core/LangSystem.hpp"
#include "core/NetMessages.hpp"
#include "driver/DeviceRoom.hpp"
#include "match/GameManager.hpp"
#include "platform/engine/Events.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetRoom.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Widgets.hpp"
#include "progression/SaveSystem.hpp"

using namespace bw;

namespace {

// One device as the desktop client starts it: the main menu with the save record and the languages.
struct SinglePlayFlow : ::testing::Test {
    driver::DeviceRoom room{[] {
        driver::DeviceRoomOptions o;
        o.registerComponents = registerGameComponents;
        return o;
    }()};
    App& app = room.addDevice("Solo");

    void SetUp() override {
        ASSERT_TRUE(room.loadScene(0, "Main menu"));
        AppScope s(app);
        // Set before the save system is created, so that sign-in already counts as answered when
        // that component starts.
        SaveSystem::hooks().signInHasResult = [] { return true; };
        GameObject::Create("SaveSystem")->AddComponent<SaveSystem>();
        GameObject::Create("LangSystem")->AddComponent<LangSystem>();
        SaveSystem::sv().advancedControl = true;
        app.prefs().SetInt("GameplayTutorial", 10);
    }

    std::string scene() { return app.scenes().activeSceneName(); }
    GameManager* gm() {
        AppScope s(app);
        // May be null while scenes change, which is why the waits below test the pointer before
        // they read from it.
        return GameManager::inst();
    }
    bool press(const char* path) {
        AppScope s(app);
        return pressWidget(app, path);
    }
    bool shown(const char* path) {
        AppScope s(app);
        return widgetShown(app, path);
    }
    // From the menu's play button to the match running in the survival arena.
    void play() {
        ASSERT_TRUE(press("Canvas/Play"));
        // The scene name alone is not enough: the manager must exist and the match must have
        // started. The order of the conditions keeps a null manager from being read.
        ASSERT_TRUE(room.stepUntil([&] { return scene() == "Offline_0" && gm() && gm()->matchStarted; }, 300));
        // The controls come in after the match starts, and the tests go on to press the pause
        // button, so it must be showing first.
        ASSERT_TRUE(room.stepUntil([&] { return shown("Canvas/PauseBtn") && shown("Canvas/Timer"); }, 120));
    }
};

}  // namespace

TEST_F(SinglePlayFlow, ThePlayButtonStartsTheSurvivalArenaWithAClockAndLeavingComesBackToIt) {
    EXPECT_EQ(app.scenes().activeSceneIndex(), 0);
    play();
    // A fatal assertion inside play() returns from play() alone, so the test has to stop itself
    // here.
    if (HasFatalFailure()) return;
    {
        AppScope s(app);
        NetClient& client = NetClient::of(app);
        EXPECT_TRUE(client.OfflineMode());
        // Fatal, because the reference taken next would otherwise be bound through a null pointer.
        ASSERT_NE(client.CurrentRoom(), nullptr);
        NetRoom& r = *client.CurrentRoom();
        EXPECT_EQ(r.Name(), "Offline room");
        EXPECT_FALSE(r.IsOpen());
        EXPECT_FALSE(r.IsVisible());
        EXPECT_EQ(r.MaxPlayers(), 1);
        // Starting values that differ from the expected ones, so a property that is not found
        // cannot pass for a right one.
        int32_t mode = -9, map = -9;
        EXPECT_TRUE(r.CustomProperties().tryGet(RoomProps::mode, mode));
        EXPECT_TRUE(r.CustomProperties().tryGet(RoomProps::map, map));
        EXPECT_EQ(mode, static_cast<int32_t>(GameMode::Offline));
        EXPECT_EQ(map, 1);
        EXPECT_TRUE(gm()->singleplay);
        EXPECT_EQ(gm()->mapId, 1);
        ASSERT_NE(gm()->myCharacterControl, nullptr);
        EXPECT_TRUE(gm()->myCharacterControl->isLocal());
        // The scoreboard has the one player.
        GameObject* row = app.scenes().find("Canvas")->FindChild("TopPlayers/Row0/Name");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->GetComponent<Text>()->text, gm()->myPlayerData->nickname);
    }

    // Single play counts up from 1 s.
    float before = gm()->curretTime;
    room.stepSeconds(2);
    EXPECT_NEAR(gm()->curretTime - before, 2, 0.05f);
    EXPECT_EQ(gm()->timer->text, GameManager::clockText(gm()->curretTime));

    // The pause menu holds the clock while it is open.
    ASSERT_TRUE(press("Canvas/PauseBtn"));
    room.step();
    EXPECT_TRUE(shown("Canvas/PauseMenu"));
    // Read after the step that opens the menu. From here a full second must add nothing at all to
    // the clock.
    float paused = gm()->curretTime;
    room.stepSeconds(1);
    EXPECT_FLOAT_EQ(gm()->curretTime, paused);
    ASSERT_TRUE(press("Canvas/PauseMenu/BackBtn"));
    room.stepSeconds(0.5);
    EXPECT_FALSE(shown("Canvas/PauseMenu"));
    // Half a second was stepped, but 0.4 s is enough to pass, as closing the menu may take a
    // little of it.
    EXPECT_GT(gm()->curretTime, paused + 0.4f);

    ASSERT_TRUE(press("Canvas/PauseBtn"));
    room.step();
    ASSERT_TRUE(press("Canvas/PauseMenu/LeaveBtn"));
    ASSERT_TRUE(room.stepUntil([&] { return scene() == "Main menu"; }, 300));
    EXPECT_FALSE(NetClient::of(app).InRoom());

    // And again from the menu: a new match, its clock from the start.
    room.step(5);
    play();
    if (HasFatalFailure()) return;
    // The first match started at 1 s and ran for about 2 s and then at least 0.4 s more, so a
    // clock carried over would read above 3.
    EXPECT_LT(gm()->curretTime, 3);
    EXPECT_TRUE(NetClient::of(app).InRoom());
}

TEST_F(SinglePlayFlow, PlayNextAfterTheEndStartsTheArenaAgainThroughTheReloadScene) {
    play();
    if (HasFatalFailure()) return;
    // This reference turns false once the manager it points to is gone. The wait below relies on
    // that to tell the new match from the old one, which is in a scene of the same name.
    Ref<GameManager> first(gm());
    std::vector<std::string> loaded;
    // Attached after the first arena is up, so the list holds just the loads that follow PlayNext.
    app.scenes().addSceneLoadedListener([&](const std::string& name, int) { loaded.push_back(name); });
    {
        AppScope s(app);
        // The device's own soldier dying ends a single-player match at once: the flag is checked
        // with no step in between.
        events<SoldierDied>(app).raise(SoldierDied{gm()->myCharacterControl, true});
    }
    ASSERT_TRUE(gm()->GameOver);
    ASSERT_TRUE(press("Canvas/GameOver"));  // the short waits
    // Up to 1200 steps, because the awards play out before the buttons appear.
    ASSERT_TRUE(room.stepUntil([&] { return gm()->awardsShown; }, 60 * 20));
    EXPECT_TRUE(shown("Canvas/GameOver/PlayNext"));
    ASSERT_TRUE(press("Canvas/GameOver/PlayNext"));
    ASSERT_TRUE(room.stepUntil([&] { return !first && scene() == "Offline_0" && gm() && gm()->matchStarted; }, 300));
    // The exact list shows that the arena is reached through one scene in between and is loaded
    // once.
    EXPECT_EQ(loaded, (std::vector<std::string>{"ReloadScene", "Offline_0"}));
    EXPECT_EQ(app.prefs().GetString("LoadScene"), "Offline_0");
    EXPECT_TRUE(NetClient::of(app).InRoom());
    EXPECT_FALSE(gm()->GameOver);
    EXPECT_LT(gm()->curretTime, 3);
}
