#include <gtest/gtest.h>

#include <string>

#include "ArenaRoom.hpp"
#include "arena/TutorialManager.hpp"
#include "combat/PlayerData.hpp"
#include "core/LangSystem.hpp"
#include "match/GameManager.hpp"
#include "match/MatchInterface.hpp"
#include "match/PauseMenu.hpp"
#include "platform/physics2d/BoxCollider2D.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Joystick.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/WidgetAnimation.hpp"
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

bool pulsing(GameObject* o) {
    auto* a = o ? o->GetComponent<WidgetAnimation>() : nullptr;
    return a && a->IsPlaying("AttentionPulse");
}

GameObject* secondGrandchild(GameObject* o) { return o->child(0)->child(1); }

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

// Nothing is staged before the interface's entrance has shown the health bar; after it each step brings in its
// controls: the left handle's pulse, the context button, the right stick with the ammunition, the skill button
// with its pulsing icon, and at the end the pause button in front, pulsing, with the money.
TEST(Tutorial, EachStepBringsInItsControlsOnceTheHealthBarIsShown) {
    test::ArenaRoom m;
    m.room.scene = "Tutorial";
    m.join("Alpha", 1, 1);
    App& a = m.app(0);
    m.seconds(2);
    AppScope s(a);
    TutorialManager* t = TutorialManager::inst();
    GameManager* gm = GameManager::inst();
    MatchInterface* ui = MatchInterface::inst();
    ASSERT_TRUE(t && gm && ui);
    GameObject* left = &gm->joystickLeft->gameObject();
    GameObject* right = &gm->joystickRight->gameObject();
    EXPECT_TRUE(pulsing(secondGrandchild(left))) << "step 0, run by the entrance";

    ui->healthGroup()->SetActive(false);
    t->TutorStep(4);
    EXPECT_FALSE(right->activeSelf()) << "no health bar, no staging";
    ui->healthGroup()->SetActive(true);

    t->TutorStep(1);
    EXPECT_TRUE(ui->veryFuncBtn->activeSelf());
    EXPECT_FALSE(pulsing(secondGrandchild(left)));
    EXPECT_EQ(left->GetSiblingIndex(), 0) << "drawn behind the other controls";
    t->TutorStep(4);
    EXPECT_TRUE(right->activeSelf());
    EXPECT_TRUE(ui->AmmoGroup->activeSelf());
    EXPECT_TRUE(pulsing(secondGrandchild(right))) << "the simple control's handle";
    t->TutorStep(6);
    EXPECT_TRUE(ui->useSkillBtn->activeSelf());
    EXPECT_TRUE(pulsing(&ui->useSkillIconImg->gameObject()));
    EXPECT_FALSE(pulsing(secondGrandchild(right)));
    EXPECT_EQ(ui->takeWeaponBtn->GetSiblingIndex(), 0);
    t->TutorStep(7);
    EXPECT_FALSE(pulsing(&ui->useSkillIconImg->gameObject()));
    GameObject* pause = ui->pauseBtn.get();
    EXPECT_EQ(pause->GetSiblingIndex(), static_cast<int>(pause->parent()->childCount()) - 1) << "in front";
    EXPECT_TRUE(pulsing(secondGrandchild(pause)));
    EXPECT_TRUE(ui->moneyGroup()->activeSelf());
    ui->pauseMenu->SetActive(true);
    Button* back = PauseMenu::inst()->backBtn->GetComponent<Button>();
    EXPECT_FALSE(back->enabled()) << "past the last step the pause menu only leaves";
}

// The second phase on an ordinary arena: computer enemies close to a player at stored stage 1 (any in a box
// 4.5 wide) or 3 (more than two in 5.5), with 30 experience or more, close the pause menu, show step 6 and
// freeze the match for everyone but that soldier, whose magazine is refilled.
TEST(Tutorial, EnemiesNearbyStartTheSecondPhaseWithAFreeze) {
    struct Case {
        int stored;
        int64_t rang;
        int enemies;
        float apart;  // from the soldier, alternately right and left
        bool starts;
    };
    const Case cases[] = {
        {1, 30, 1, 2.0f, true},  {1, 29, 1, 2.0f, false}, {1, 30, 1, 2.5f, false}, {3, 30, 2, 2.0f, false},
        {3, 30, 3, 2.5f, true},  {2, 30, 3, 1.0f, false}, {4, 30, 3, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stored " << c.stored << ", experience " << c.rang << ", "
                                          << c.enemies << " at " << c.apart);
        test::ArenaRoom m;
        CharacterControl* cc = m.join("Alpha", 1, 1);
        App& a = m.app(0);
        m.arm(0, 7);
        m.seconds(1);
        AppScope s(a);
        GameManager* gm = GameManager::inst();
        TutorialManager* t = TutorialManager::inst();
        ASSERT_TRUE(gm && t);
        EXPECT_FALSE(t->tutorBlock->activeSelf()) << "hidden on an ordinary arena";
        a.prefs().SetInt("GameplayTutorial", c.stored);
        SaveSystem::sv().rang = c.rang;
        cc->activeAmmo() = 1;
        GameObject* menu = MatchInterface::inst()->pauseMenu.get();
        menu->SetActive(true);
        Vector3 p = cc->transform().position();
        for (int i = 0; i < c.enemies; ++i) {
            GameObject* e = GameObject::Create("Enemy" + std::to_string(i));
            e->setLayer(10);
            e->transform().setPosition({p.x + (i % 2 ? -c.apart : c.apart), p.y, 0});
            e->AddComponent<BoxCollider2D>()->setSize({0.4f, 0.4f});
        }
        m.step(3);
        EXPECT_EQ(t->tutorStep, c.starts ? 6 : 0);
        EXPECT_EQ(gm->freezeTime, c.starts);
        EXPECT_EQ(t->tutorBlock->activeSelf(), c.starts);
        EXPECT_EQ(menu->activeSelf(), !c.starts);
        if (!c.starts) continue;
        EXPECT_TRUE(cc->OwnerOfFreeze);
        EXPECT_EQ(cc->activeAmmo(), cc->maxAmmoPerMagazine);
        EXPECT_GT(cc->maxAmmoPerMagazine, 1);
    }
}
