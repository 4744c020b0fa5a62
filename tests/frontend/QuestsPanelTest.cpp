/*
 * Plays one day of the quests panel in the main menu: the pair drawn for the date, the badge, the
 * list, the progress bars and the claim. The fixture sets the device clock first, then loads the
 * menu and adds the save and language systems, so the draw falls on a known day. The test presses
 * widgets by path, steps the room so that the panel can react, and compares what is shown with the
 * save record, which it also edits directly to stand for progress.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "content/GameComponents.hpp"
#include "core/LangSystem.hpp"
#include "driver/DeviceRoom.hpp"
#include "frontend/QuestsPanel.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/services/DeviceClock.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Widgets.hpp"
#include "progression/DailyQuests.hpp"
#include "progression/SaveSystem.hpp"

using namespace bw;
using namespace std::chrono;

namespace {

// The main menu of a player who has played, on 23 December 2026 at 16:54:51 UTC.
struct MenuQuests : ::testing::Test {
    // Declared before app: members are initialised in order, and app refers to a device added to
    // this room.
    driver::DeviceRoom room{[] {
        driver::DeviceRoomOptions o;
        o.registerComponents = registerGameComponents;
        return o;
    }()};
    App& app = room.addDevice("Menu");
    // 23 December is day 357 of a 365-day year counted from 1 (334 days to the end of November,
    // plus 23), so this pair must match the clock set below.
    std::pair<int, int> today = DailyQuests::PairOfDay(357);

    void SetUp() override {
        // The clock is set before the save system exists, so that the quests cannot be drawn for
        // another day.
        DeviceClock::set(app, sys_days{year{2026} / 12 / 23} + hours{16} + minutes{54} + seconds{51});
        ASSERT_TRUE(room.loadScene(0, "Main menu"));
        AppScope s(app);
        GameObject::Create("SaveSystem")->AddComponent<SaveSystem>();
        GameObject::Create("LangSystem")->AddComponent<LangSystem>();
        SaveSystem::sv().rang = 10;
        SaveSystem::sv().money = 40;
        room.step(2);
    }
    bool press(const char* path) {
        AppScope s(app);
        return pressWidget(app, path);
    }
    bool shown(const std::string& path) { return widgetShown(app, path); }
    std::string text(const std::string& path) {
        AppScope s(app);
        GameObject* o = GameObject::Find(path);
        // An object that is not found gives a marker text, so a comparison fails readably. An
        // object that is found must have a Text.
        return o ? o->GetComponent<Text>()->text : "<hidden>";
    }
    float bar(int quest) {
        AppScope s(app);
        return GameObject::Find("Canvas/Quests")->GetComponent<QuestsPanel>()->barOffset(quest);
    }
    std::string entry(int quest) { return "Canvas/Quests/Panel/Entries/Quest" + std::to_string(quest); }
};

}  // namespace

TEST_F(MenuQuests, TheDaysQuestsAreDrawnShownAndClaimedForTheirAward) {
    // The explicit return type keeps this a reference to the live record. Without it the lambda
    // would return a copy, and the amounts written below would not reach the game.
    SaveData& sv = [this]() -> SaveData& {
        AppScope s(app);
        return SaveSystem::sv();
    }();
    ASSERT_EQ(sv.todaysQuestsCached, (std::vector<int>{today.first, today.second}));
    EXPECT_TRUE(shown("Canvas/QuestsBtn/Badge"));
    EXPECT_FALSE(shown("Canvas/Quests/Panel"));

    ASSERT_TRUE(press("Canvas/QuestsBtn"));
    room.step();
    EXPECT_TRUE(shown("Canvas/Quests/Panel"));
    EXPECT_FALSE(shown("Canvas/QuestsBtn/Badge"));
    EXPECT_EQ(app.prefs().GetInt("NewQuestsUnchecked"), 0);
    for (int q = 0; q < 12; ++q) EXPECT_EQ(shown(entry(q)), q == today.first || q == today.second) << q;
    EXPECT_FLOAT_EQ(bar(today.first), -280);
    // Nothing complete: the last active quest in the list is chosen and nothing can be claimed.
    {
        AppScope s(app);
        int last = std::max(today.first, today.second);
        EXPECT_EQ(text("Canvas/Quests/Panel/Description"),
                  lang::Item(LangSystem::lng().descriptionOfQuest, last, "descriptionOfQuest"));
    }
    EXPECT_FALSE(shown("Canvas/Quests/Panel/Claim"));
    // From 16:54:51 to midnight is 7 h 5 min 9 s. Comparing just the first five characters leaves
    // room for the seconds the test itself uses up.
    EXPECT_EQ(text("Canvas/Quests/Panel/TimeLeft").substr(0, 5), "7 : 0");

    // The first quest complete: it is chosen, its bar is full, and claiming pays its award once.
    sv.curAmountsForQuests = {280, 70};
    // The amounts were written behind the open panel's back, so it is closed and opened again
    // before the bars are read.
    ASSERT_TRUE(press("Canvas/Quests/Panel/Close"));
    ASSERT_TRUE(press("Canvas/QuestsBtn"));
    room.step();
    EXPECT_FLOAT_EQ(bar(today.first), 0);
    // A bar's offset is the amount minus 280: 0 gives -280, 280 gives 0 (full), and 70 gives -210.
    EXPECT_FLOAT_EQ(bar(today.second), 70 - 280);
    EXPECT_TRUE(shown("Canvas/Quests/Panel/Claim"));
    const int16_t awards[] = {150, 120, 100, 200, 150, 120, 150, 150, 250, 120, 150, 200};
    ASSERT_TRUE(press("Canvas/Quests/Panel/Claim"));
    room.step();
    // The award is looked up by quest number, not by position in the pair. Quest 0, for example,
    // would bring the balance to 40 + 150 = 190.
    EXPECT_EQ(sv.money, 40 + awards[today.first]);
    EXPECT_EQ(sv.curQuests, (std::vector<int>{today.second}));
    EXPECT_FALSE(shown("Canvas/Quests/Panel/Claim"));
    EXPECT_TRUE(shown(entry(today.first)));  // claimed today: still listed, with a full bar
    EXPECT_FLOAT_EQ(bar(today.first), 0);
}
