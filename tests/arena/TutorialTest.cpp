#include <gtest/gtest.h>

#include <string>

#include "ArenaRoom.hpp"
#include "arena/TutorialManager.hpp"
#include "combat/PlayerData.hpp"
#include "core/LangSystem.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/ui/Text.hpp"
#include "progression/SaveSystem.hpp"

using namespace bw;

namespace {

TutorialManager* tutorialOn(App& a) {
    AppScope s(a);
    return TutorialManager::inst();
}

std::string caption(App& a) {
    AppScope s(a);
    return TutorialManager::inst()->tutorCaption->text;
}

}  // namespace

// The tutorial map shows the step's texts; steps past the last change nothing; step 7 hands over exactly 148 to
// spend in the shop; a player with experience sees the panel close 10 s after step 7.
TEST(Tutorial, StepsTextsMoneyAndTheEnd) {
    test::ArenaRoom m;
    m.room.scene = "Tutorial";
    m.join("Alpha", 1, 1);
    App& a = m.app(0);
    TutorialManager* t = tutorialOn(a);
    ASSERT_NE(t, nullptr);
    m.step(2);
    EXPECT_TRUE(t->tutorBlock->activeSelf());
    {
        AppScope s(a);
        EXPECT_EQ(caption(a), LangSystem::lng().tutorCaptions.at(0));
        t->TutorStep(3);
    }
    m.seconds(0.5);
    {
        AppScope s(a);
        EXPECT_EQ(caption(a), LangSystem::lng().tutorCaptions.at(3)) << "new texts after the text-out clip";
        t->TutorStep(8);
        EXPECT_EQ(t->tutorStep, 3) << "past the last step nothing changes";
        SaveSystem::sv().rang = 120;
        m.soldiers[0]->playerData->setMoney(999);
        t->TutorStep(7);
        EXPECT_EQ(m.soldiers[0]->playerData->Money(), TutorialManager::kMoneyAtTheShop);
    }
    m.seconds(9.5);
    EXPECT_TRUE(t->tutorBlock->activeSelf());
    m.seconds(1.5);
    EXPECT_FALSE(t->tutorBlock->activeSelf()) << "an experienced player's panel closes 10 s after step 7";
    EXPECT_TRUE(t->closed);
}

// A language switch on the tutorial map shows the current step again in the new words.
TEST(Tutorial, LanguageSwitchRefreshesTheStep) {
    test::ArenaRoom m;
    m.room.scene = "Tutorial";
    m.join("Alpha", 1, 1);
    App& a = m.app(0);
    {
        AppScope s(a);
        tutorialOn(a)->TutorStep(2);
    }
    m.seconds(0.5);
    std::string english = caption(a);
    {
        AppScope s(a);
        a.prefs().SetString("Language", "ru-RU");
        GameObject::Create("Lang")->AddComponent<LangSystem>()->LangLoad();
    }
    m.seconds(0.5);
    EXPECT_NE(caption(a), english);
    AppScope s(a);
    EXPECT_EQ(caption(a), LangSystem::lng().tutorCaptions.at(2));
}

// Progress is recorded once per new highest step.
TEST(Tutorial, AnalyticsProgressOnlyGrows) {
    test::ArenaRoom m;
    m.join("Alpha", 1, 1);
    App& a = m.app(0);
    AppScope s(a);
    TutorialSteps::SetAnalyticsTutorStep(5);
    TutorialSteps::SetAnalyticsTutorStep(3);
    EXPECT_EQ(a.prefs().GetInt("AnalyticsTutorStep", 0), 5);
    TutorialSteps::SetAnalyticsTutorStep(9);
    EXPECT_EQ(a.prefs().GetInt("AnalyticsTutorStep", 0), 9);
}
