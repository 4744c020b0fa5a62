#include <gtest/gtest.h>

#include "ArenaFixture.hpp"
#include "lobby/Chat.hpp"
#include "progression/QuestHooks.hpp"
#include "progression/SaveSystem.hpp"

using namespace bw;

// Quest progress written from a match: only active quests below 280 move, and completion is announced once,
// on this device's chat only.
TEST(QuestHooks, AdvanceOnlyActiveQuestsAndAnnounceCompletionOnce) {
    App app{test::arenaConfig("quests")};
    AppScope scope{app};
    ASSERT_TRUE(app.scenes().loadSceneNow("Game map_0"));
    Chat* chat = Chat::inst();
    ASSERT_NE(chat, nullptr);
    SaveData& sv = SaveSystem::sv();
    sv.curQuests = {11, 5};
    sv.curAmountsForQuests = {0, 0};

    EXPECT_FALSE(QuestHooks::advance(3, 2.8f));  // not today's quest
    int completed = 0;
    for (int kill = 1; kill <= 100; ++kill)
        if (QuestHooks::advance(11, 2.8f)) {
            ++completed;
            EXPECT_EQ(kill, 100);
        }
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(QuestHooks::advance(11, 2.8f));
    EXPECT_GE(QuestHooks::amount(11), 280.0f);
    ASSERT_EQ(chat->lines().size(), 1u);
    EXPECT_EQ(chat->lines()[0].sender, "Quest System");
    // Quest 11 goes by the name of quest 3.
    EXPECT_EQ(chat->lines()[0].message, QuestHooks::completedText(3));

    EXPECT_TRUE(QuestHooks::set(5, 400));
    EXPECT_EQ(QuestHooks::amount(5), 280.0f);
    EXPECT_EQ(chat->lines().size(), 2u);
    EXPECT_EQ(QuestHooks::amount(0), 0.0f);
}
