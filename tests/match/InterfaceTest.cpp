/*
 * Tests the match interface at two levels. Plain tests feed ranking, money text and layout
 * functions with tables of values, with no scene at all. The fixture tests load the arena with one
 * soldier, bind a game manager to the canvas and then step frames by hand, because the controls
 * enter, count and animate over time. Their checks read the widgets themselves and, where a choice
 * has to last, the stored preferences.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "combat/LoneSoldier.hpp"
#include "core/LangSystem.hpp"
#include "match/GameManager.hpp"
#include "match/GameUI.hpp"
#include "match/MatchInterface.hpp"
#include "match/PauseMenu.hpp"
#include "match/TopPlayersPanel.hpp"
#include "match/UIMoney.hpp"
#include "platform/audio/AudioMixer.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/text/Culture.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Widgets.hpp"

using namespace bw;

namespace {

using Standing = TopPlayersPanel::Standing;

// The arena with its interface canvas, a soldier of this device and the match manager bound to the canvas.
struct Interface : test::LoneSoldier {
    GameManager* gm = nullptr;
    MatchInterface* ui = nullptr;

    // The name is passed to the base fixture, which also provides the app, the soldier and the
    // player data used below.
    Interface() : LoneSoldier("interface") {}

    void SetUp() override {
        placeSoldier();
        // A fatal failure in placeSoldier() returns from that call alone. Going on would build on
        // a soldier that may not exist.
        if (HasFatalFailure()) return;
        gm = GameObject::Create("GameManager")->AddComponent<GameManager>();
        gm->singleplay = true;
        gm->myCharacterControl = soldier;
        gm->myPlayerData = data;
        ui = MatchInterface::inst();
        ASSERT_NE(ui, nullptr);
        // Comes last, once the manager has its soldier, its player data and the canvas interface
        // it is bound to.
        gm->BindInterface(*ui);
    }

    void seconds(float s) {
        // Steps whole frames until the sum reaches s, so the time that passes is s rounded up to a
        // frame.
        for (float t = 0; t < s; t += kFrame) app.Step(kFrame);
    }
    bool shown(const char* path) { return widgetShown(app, path); }
    // Under the canvas, shown or not.
    GameObject* at(std::string_view path) {
        GameObject* o = app.scenes().find("Canvas")->FindChild(path);
        // Reports a wrong path but still returns null, and text() then uses the result unchecked,
        // so the paths given must exist.
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    Text* text(std::string_view path) { return at(path)->GetComponent<Text>(); }
};

}  // namespace

TEST(TopPlayersRanking, EqualMoneyKeepsListOrderAndPlacesFollowIt) {
    // Each standing is a player number, a team (-1 for none) and the money.
    const std::vector<Standing> s = {{1, -1, 50}, {2, -1, 80}, {3, -1, 80}};
    // The result holds positions in the list, not player numbers. The two with 80 keep their
    // order, and the 50 comes last.
    EXPECT_EQ(TopPlayersPanel::RankOrder(s), (std::vector<size_t>{1, 2, 0}));
    // Looked up by player number and counted from 1. A number that is not in the list gives -1.
    EXPECT_EQ(TopPlayersPanel::PlayerPlace(s, 1), 3);
    EXPECT_EQ(TopPlayersPanel::PlayerPlace(s, 3), 2);
    EXPECT_EQ(TopPlayersPanel::PlayerPlace(s, 9), -1);
    // Gives the player number of the leader: of the two with 80, the one listed first.
    EXPECT_EQ(TopPlayersPanel::TopOne(s), 2);
    EXPECT_EQ(TopPlayersPanel::TopOne(std::vector<Standing>{}), -1);
}

TEST(TopPlayersRanking, TeamTotalsOverTheFirstFourWithATieForTeamOne) {
    struct Row {
        std::vector<Standing> s;
        int topTeam;
    };
    // Team totals decide, not the richest player. In the fourth row 80, 70, 60 and 10 count,
    // giving 80 : 140. The empty list is 0 : 0 and so falls to team 1 like other ties.
    const std::vector<Row> rows = {
        {{{1, 0, 60}, {2, 0, 50}, {3, 1, 110}}, 1},             // 110 : 110
        {{{1, 0, 61}, {2, 0, 50}, {3, 1, 110}}, 0},             // 111 : 110
        {{{1, 0, 90}, {2, 1, 80}, {3, 0, 70}, {4, 1, 60}}, 0},  // 160 : 140
        {{{1, 0, 5}, {2, 1, 80}, {3, 0, 70}, {4, 1, 60}, {5, 0, 10}}, 1},  // the fifth, the poorest, is left out
        {std::vector<Standing>{}, 1},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TopPlayersPanel::TopTeam(rows[i].s), rows[i].topTeam);
    }
}

TEST(TopPlayersRanking, BestContributionIsMoreThanTheRestOfTheTeam) {
    // The opponent's 500 must stay out of the comparison, or a contribution of 60 against 40 could
    // not be the best.
    auto team = [](int64_t mine, int64_t mate) {
        return std::vector<Standing>{{1, 0, mine, true}, {2, 0, mate}, {3, 1, 500}};
    };
    EXPECT_TRUE(TopPlayersPanel::LocalPlayerBestContribution(team(60, 40)));
    EXPECT_FALSE(TopPlayersPanel::LocalPlayerBestContribution(team(40, 60)));
    // An equal share is not enough.
    EXPECT_FALSE(TopPlayersPanel::LocalPlayerBestContribution(team(50, 50)));
}

TEST(MoneyTexts, GroupedInBothCulturesWithNothingForZero) {
    const Culture en = Culture::Get("en-US"), ru = Culture::Get("ru-RU");
    struct Row {
        std::string got, want;
    };
    // Zero is written in two ways: a resting counter shows the bare currency sign, while a
    // finished or falling one shows 0_0. The last argument, when true, leaves out the amount still
    // to be counted. The Russian groups are parted by a no-break space, an escape of exactly four
    // hex digits, so the digits after it are plain text.
    const std::vector<Row> rows = {
        {UIMoney::RestText(en, "", 1234567), "£1,234,567"},
        {UIMoney::RestText(ru, "", 1234567), "£1\u00A0234\u00A0567"},
        {UIMoney::RestText(en, "Total: ", 0), "Total: £"},
        {UIMoney::UpText(en, "", 100, 4000, false), "£100 + £4,000"},
        {UIMoney::UpText(ru, "", 100, 4000, true), "£100"},
        {UIMoney::DownText(ru, "", 12000, 2500, false), "£12\u00A0000 - £2\u00A0500"},
        {UIMoney::DownText(en, "", 0, 30, false), "0_0 - £30"},
        {UIMoney::FinishedText(en, "", 0), "0_0"},
        {UIMoney::FinishedText(ru, "", 1500), "£1\u00A0500"},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].got, rows[i].want);
    }
}

TEST(MoneyTexts, AmountsWrittenWithoutTheFormatterMatchItInEveryLanguage) {
    // Every count of digits, the edges of int64, zero and negatives, each written twice (the layout is read
    // on first use), in every language the game offers and in a culture of another grouping (Indian).
    const std::vector<int64_t> amounts = {0, 1, 7, 10, 99, 100, 999, 1000, 1001, 9999, 10000, 32767, 99999,
                                          100000, 123456, 1000000, 1234567, 10203040, 987654321, 1000000000,
                                          12345678901, 999999999999999, 1000000000000000000,
                                          std::numeric_limits<int64_t>::max(), -1, -1234, -1000000,
                                          std::numeric_limits<int64_t>::min()};
    std::vector<std::string> languages(LangSystem::kLanguages.begin(), LangSystem::kLanguages.end());
    // Indian grouping takes three digits and then pairs, so 1234567 becomes 12,34,567. A writer
    // with fixed groups of three would fail here.
    languages.push_back("hi-IN");
    for (const std::string& language : languages) {
        const Culture culture = Culture::Get(language);
        // One writer serves both passes, so the second pass uses the layout learned in the first.
        GroupedAmounts written(culture);
        for (int pass = 0; pass < 2; ++pass)
            for (int64_t amount : amounts) {
                SCOPED_TRACE(language + " " + std::to_string(amount));
                // Starts with a character already in it, to show that the amount is added to the
                // string and does not replace it.
                std::string out = "x";
                written.append(out, amount);
                EXPECT_EQ(out, "x" + culture.FormatGrouped(amount));
            }
    }
}

TEST_F(Interface, TheMoneyCounterCountsUpByOneThenInFortiethsAndDownToNothing) {
    UIMoney* m = at("MoneyGroup/Money")->GetComponent<UIMoney>();
    Text* t = text("MoneyGroup/Money");
    // Hidden, the counter jumps; shown, it counts.
    m->MoneyAnime(100, false, "", false);
    EXPECT_FALSE(m->isPlaying);
    EXPECT_EQ(t->text, "£100");
    // Long enough for the entrance to bring the money group in, which makes the next change count
    // instead of jump.
    seconds(1.5f);
    m->MoneyAnime(500, false, "", false);
    EXPECT_TRUE(m->isPlaying);
    EXPECT_EQ(t->text, "£100 + £400");
    // The full gain stands still for about half a second before it starts to count. This stops
    // just past that, with the first text still expected on screen.
    seconds(0.51f);
    std::vector<std::string> seen;
    while (m->isPlaying && seen.size() < 100) {
        // Keeps a text only when it changes, since one may stay for several frames.
        if (seen.empty() || seen.back() != t->text) seen.push_back(t->text);
        app.Step(kFrame);
    }
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], "£100 + £400");
    EXPECT_EQ(seen[1], "£101 + £399");
    // After a first step of 1 the steps are a fortieth of the gain: 400 / 40 = 10, so 101 goes to
    // 111 and 399 to 389.
    EXPECT_EQ(seen[2], "£111 + £389");
    EXPECT_EQ(t->text, "£500");
    EXPECT_EQ(m->currentMoney, 500);

    m->MoneyAnime(0, false, "", false);
    seconds(3);
    EXPECT_FALSE(m->isPlaying);
    // A count that runs down to nothing ends on 0_0.
    EXPECT_EQ(t->text, "0_0");
    // Asking for the amount already shown starts no count; it writes the resting text, which for
    // zero is the bare sign.
    m->MoneyAnime(0, false, "", false);
    EXPECT_FALSE(m->isPlaying);
    EXPECT_EQ(t->text, "£");
}

TEST_F(Interface, TheScoreboardShowsTheTopThreeByMoney) {
    std::vector<PlayerData*> players;
    // Bob and Cid are level, to check that list order decides between them. Dee is the fourth and
    // must not appear.
    for (auto [name, money] : {std::pair{"Ann", 50}, std::pair{"Bob", 80}, std::pair{"Cid", 80}, std::pair{"Dee", 10}}) {
        PlayerData* p = GameObject::Create(std::string("P_") + name)->AddComponent<PlayerData>();
        p->nickname = name;
        // Written straight to the field and not through setMoney().
        p->setMoneyValue = static_cast<int16_t>(money);
        players.push_back(p);
    }
    // The new players get one frame before the panel reads them.
    app.Step(kFrame);
    TopPlayersPanel* panel = TopPlayersPanel::inst();
    ASSERT_NE(panel, nullptr);
    panel->SetTexts(players, true);
    seconds(0.1f);
    EXPECT_EQ(text("TopPlayers/Row0/Name")->text, "Bob");
    EXPECT_EQ(text("TopPlayers/Row1/Name")->text, "Cid");
    EXPECT_EQ(text("TopPlayers/Row2/Name")->text, "Ann");
    EXPECT_EQ(text("TopPlayers/Row0/Score")->text, "£80");
    EXPECT_EQ(panel->LastTopOne, "Bob");

    // A shorter list must clear the rows it no longer fills, or Cid and Ann would stay on the
    // board.
    panel->SetTexts({players[0]}, false);
    // This update gets 2 seconds to appear, where the one above was read after 0.1.
    seconds(2);
    EXPECT_EQ(text("TopPlayers/Row0/Name")->text, "Ann");
    EXPECT_EQ(text("TopPlayers/Row0/Score")->text, "£50");
    EXPECT_EQ(text("TopPlayers/Row1/Name")->text, "");
    EXPECT_EQ(text("TopPlayers/Row1/Score")->text, "");
}

TEST_F(Interface, TheContextButtonShowsItsModeAndCallsAttentionUntilUsed) {
    const lang& l = LangSystem::lng();
    Image* img = ui->veryFuncBtnSpriteRen.get();
    WidgetAnimation* attention = ui->veryFuncBtnAnime.get();
    struct Row {
        uint8_t state;
        std::string sprite, caption;
        bool attention;
    };
    // The rows run in order on the same button. The unknown mode 7 follows mode 1, so what it
    // leaves in place is the weapon picture and caption.
    const std::vector<Row> rows = {
        {2, ui->HealFromShopBtnSprite, l.heal, true},
        {3, ui->ThrowOutBtnSprite, l.throwOut, true},
        {1, ui->ChangeWeaponBtnSprite, l.changeWeapon, false},
        {7, ui->ChangeWeaponBtnSprite, l.changeWeapon, false},  // unknown modes leave the button as it is
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.state));
        gm->SetVeryFuncBtn(r.state);
        EXPECT_EQ(img->sprite, r.sprite);
        EXPECT_EQ(ui->veryFuncBtnText->text, r.caption);
        EXPECT_EQ(attention->isPlaying(), r.attention);
    }
    // Buying a heal once stops the heal button's call for good.
    gm->SetVeryFuncBtn(2);
    // Gives the player money for the heal that the press buys.
    data->setMoney(100);
    gm->OnVeryFuncBtn();
    EXPECT_FALSE(attention->isPlaying());
    // The use is stored in the preferences under the mode's number, and that is what later visits
    // to this mode go by.
    EXPECT_EQ(app.prefs().GetInt("Tutor-VFBtn2", 0), 1);
    // Leaves the heal mode and comes back, because entering it is what started the animation in
    // the table above.
    gm->SetVeryFuncBtn(1);
    gm->SetVeryFuncBtn(2);
    EXPECT_FALSE(attention->isPlaying());
    EXPECT_EQ(img->sprite, ui->HealFromShopBtnSprite);
}

TEST_F(Interface, TheEntranceBringsTheControlsInAndTheReadOutsFollowTheSoldier) {
    // Both groups start hidden; the entrance brings them in over the next second and a half.
    EXPECT_FALSE(shown("Canvas/HealthGroup"));
    EXPECT_FALSE(shown("Canvas/TopPlayers"));
    seconds(1.5f);
    for (const char* path : {"Canvas/PauseBtn", "Canvas/HealthGroup", "Canvas/MoneyGroup", "Canvas/AmmoGroup",
                             "Canvas/TopPlayers", "Canvas/Timer", "Canvas/VeryFuncBtn", "Canvas/Left Joystick"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(shown(path));
    }
    soldier->setHP(110);
    // 110 of 300 health is 0.3667 of the bar.
    EXPECT_NEAR(ui->HP_ProgressFill->fillAmount(), 0.3667f, 1e-4f);
    EXPECT_TRUE(shown("Canvas/HealthGroup/HP_AdditiveRed"));
    // At this level the green part is half the fill: 0.3667 / 2 = 0.1833.
    EXPECT_NEAR(ui->HP_ProgressFill->color.g, 0.1833f, 1e-4f);
    EXPECT_EQ(ui->Ammo->text, gm->ammoText);
    EXPECT_EQ(ui->AmmoMax->text, gm->ammoMaxText);
}

TEST_F(Interface, ThePauseMenuShowsTheStoredVolumesAndStopsTheSinglePlayClock) {
    // Stored before the menu opens, so the sliders have to take their values from the preferences.
    app.prefs().SetFloat("MasterVolume", 0.3f);
    app.prefs().SetFloat("MusicVolume", 0.7f);
    seconds(1.5f);
    ASSERT_TRUE(pressWidget(app, "Canvas/PauseBtn"));
    app.Step(kFrame);
    PauseMenu* menu = PauseMenu::inst();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(shown("Canvas/PauseMenu"));
    EXPECT_FLOAT_EQ(menu->masterVolumeSlider->value(), 0.3f);
    EXPECT_FLOAT_EQ(menu->musicVolumeSlider->value(), 0.7f);
    EXPECT_TRUE(gm->freezeTime);
    EXPECT_EQ(AudioMixer::of(app).snapshot(), "inMenu");

    ASSERT_TRUE(slideWidget(app, "Canvas/PauseMenu/MusicVolume", 0.01f));
    EXPECT_NEAR(app.prefs().GetFloat("MusicVolume", 0), 0.01f, 1e-3f);
    float db = 0;
    ASSERT_TRUE(AudioMixer::of(app).GetFloat("MusicVolume", db));
    // The mixer works in decibels: 20 * log10(0.01) = -40. The tolerance allows for the slider not
    // landing exactly on 0.01.
    EXPECT_NEAR(db, -40.0f, 0.5f);

    ASSERT_TRUE(pressWidget(app, "Canvas/PauseMenu/BackBtn"));
    app.Step(kFrame);
    EXPECT_FALSE(shown("Canvas/PauseMenu"));
    // Closing has to undo both effects of opening, the held clock and the menu's sound snapshot.
    EXPECT_FALSE(gm->freezeTime);
    EXPECT_EQ(AudioMixer::of(app).snapshot(), "normal");
}

TEST_F(Interface, TheDifficultyReadOutNamesTheStateAndMarksIt) {
    // The number of marks is the state plus one, so state 2 has three.
    EXPECT_EQ(GameUI::StateText("Hard", 2), "Hard\n<size=29>^^^</size>");
    GameUI* g = at("Difficulty")->GetComponent<GameUI>();
    g->UpdateDificulty(2);
    // The panel remembers the state it last showed.
    EXPECT_EQ(g->lastDificult, 2);
    EXPECT_EQ(text("Difficulty/State")->text, GameUI::StateText(LangSystem::lng().dificultStates.at(2), 2));
}

TEST(EdgeOverlays, MoveInOnNarrowScreensOnly) {
    struct Row {
        int w, h;
        float c;
    };
    // Size alone does not matter: 1920 by 1080 and 2560 by 1440 are both 16:9 and share -0.4. The
    // 4:3 screen moves furthest, at -0.55, and 2400 by 1080 stays at 0. So does 2560 by 1600,
    // although its ratio of 1.6 lies between the two that move, so the shift cannot be worked out
    // by blending between ratios.
    for (const Row& r : std::vector<Row>{{800, 600, -0.55f}, {1920, 1080, -0.4f}, {2560, 1440, -0.4f}, {2400, 1080, 0}, {2560, 1600, 0}}) {
        SCOPED_TRACE(r.w);
        EXPECT_FLOAT_EQ(GameManager::EdgeOverlayShift(r.w, r.h), r.c);
    }
}
