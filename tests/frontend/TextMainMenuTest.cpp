/*
 * Checks how the main menu composes its label texts from the language files and the save record,
 * and how a language switch reaches them. Each test builds a small device: a temporary data
 * folder, an app with the few component types needed, and a menu scene written out as text.
 * Preferences and the record are filled before that scene loads, so the labels are made from known
 * values. Expected texts come partly from the shipped language files and partly from literals,
 * where word order or number format matters.
 */
#include <gtest/gtest.h>

#include "core/GameData.hpp"
#include "core/LangSystem.hpp"
#include "core/LangTestSupport.hpp"
#include "core/SwitchLang.hpp"
#include "frontend/TextMainMenu.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/ui/Text.hpp"
#include "progression/QuestHooks.hpp"
#include "progression/SaveSystem.hpp"

using namespace bw;
using nlohmann::json;

namespace {

// Covers the component types that the scene text below names. A type added there must be
// registered here or by the language helper as well.
void registerMenu(ComponentRegistry& r) {
    test::registerLangComponents(r);
    r.add<TextMainMenu>("TextMainMenu");
    r.add<Text>("Text");
    r.add<GameData>("GameData");
}

// A main menu as small as it gets: a few labels, the language button and the texts component.
constexpr const char* kMenu = R"({"name":"Main menu","buildIndex":0,"objects":[
    {"name":"GameData","components":[{"type":"GameData"}]},
    {"name":"LangSystem","components":[{"type":"LangSystem"}]},
    {"name":"Canvas","children":[
        {"name":"QuickStart","components":[{"type":"Text"}]},
        {"name":"Back","components":[{"type":"Text"}]},
        {"name":"Thanks","components":[{"type":"Text"}]},
        {"name":"Level","components":[{"type":"Text"}]},
        {"name":"Rank","components":[{"type":"Text"}]},
        {"name":"Rating","components":[{"type":"Text"}]},
        {"name":"Wait","components":[{"type":"Text"}]},
        {"name":"Low","components":[{"type":"Text"}]},
        {"name":"High","components":[{"type":"Text"}]},
        {"name":"Name","components":[{"type":"Text"}]},
        {"name":"Btc","components":[{"type":"Text"}]},
        {"name":"LangBtn","components":[{"type":"SwitchLang","captions":["English","Русский"]}],
         "children":[{"name":"Caption","components":[{"type":"Text"}]}]}]},
    {"name":"Texts","components":[{"type":"TextMainMenu",
        "quickStart":"Canvas/QuickStart","fuckGoBack3":"Canvas/Back","thanks":"Canvas/Thanks",
        "playerRang":"Canvas/Level","annotation_rank_header":"Canvas/Rank","rankingMMR":"Canvas/Rating",
        "waitLoading":"Canvas/Wait","qualityNames":["Canvas/High","Canvas/Low"],
        "playerName":"Canvas/Name","btc":"Canvas/Btc"}]}]})";

// The member order matters: the app is built on the folder, and the scope makes that app current
// before the constructor body reads the save record. Destruction runs in reverse, so the scope
// ends before the app, and the app before its folder.
struct Menu {
    test::LanguageFolder folder;
    std::unique_ptr<App> app = test::makeDevice(folder.root(), registerMenu);
    AppScope scope{*app};
    json en = test::shippedLanguage("en-US");
    json ru = test::shippedLanguage("ru-RU");

    explicit Menu(const char* language) {
        // The language and data files have to be in place before the scene loads, because its
        // components read them.
        std::filesystem::copy(std::filesystem::path(BW_ASSETS_DIR) / "data", folder.root() / "data",
                              std::filesystem::copy_options::recursive);
        app->prefs().SetString("Language", language);
        SaveData& sv = SaveSystem::sv();
        // The level is stored counting from 0 and shown counting from 1, so 4 appears as 5 in the
        // labels.
        sv.level = 4;
        sv.rank = 0;
        sv.rankingMMR = 480;
        sv.name = "Human i-12345";
        // 1.125 has an exact binary form, so rounding to two digits is a true tie and shows which
        // rule is used: half up would give 1.13.
        sv.btc = 1.125;
        // Not a fatal assertion, because those return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(app->scenes().loadSceneText(kMenu, "Main menu"));
        app->StepFrames(1);
    }
    // Gives a reference to the label's live text. The object and its Text must exist; neither is
    // checked.
    const std::string& label(const char* name) const {
        return app->scenes().find(std::string("Canvas/") + name)->GetComponent<Text>()->text;
    }
};

}  // namespace

// The level line puts the number after the word in English and before it in Russian; rank 0 of 7 is #7.
TEST(TextMainMenu, ComposedLinesFollowTheLanguage) {
    struct Case {
        const char* language;
        const char* level;
        const char* rank;
    } cases[] = {
        {"en-US", "^//- Sergeant - Level 5", "Your rank: <b>Bronze // #7</b>"},
        {"ru-RU", "^//- Сержант - 5 уровень", "Ваш ранг: <b>Бронза // #7</b>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // A new device for each language, so that nothing from the case before can show through.
        Menu menu(c.language);
        const json& texts = std::string(c.language) == "ru-RU" ? menu.ru : menu.en;
        EXPECT_EQ(menu.label("Level"), c.level);
        EXPECT_EQ(menu.label("Rank"), c.rank);
        EXPECT_EQ(menu.label("Rating"), "480 mmr");
        EXPECT_EQ(menu.label("QuickStart"), texts["quickStart"]);
        // The field fuckGoBack3 takes its words from the key fuckGoBack; the two names differ.
        EXPECT_EQ(menu.label("Back"), texts["fuckGoBack"]);
        // The exclamation mark is added by the menu and is not part of the language file.
        EXPECT_EQ(menu.label("Thanks"), texts["thanks"].get<std::string>() + "!");
        EXPECT_EQ(menu.label("Wait"), texts["wait"]);
        EXPECT_EQ(menu.label("High"), texts["qualityNames"][0]);
        EXPECT_EQ(menu.label("Low"), texts["qualityNames"][1]);
        EXPECT_EQ(menu.label("Name"), "Human i-12345");
        EXPECT_EQ(menu.label("Btc"), "1.12°");  // 1.125 rounds half to even
    }
    // The number counts from the top; a rank past the names shows as the top one, never a negative place.
    Menu menu("en-US");
    // The call is static but takes its words from the current language, so the menu above must
    // stay alive. With seven names the place is 7 minus the rank: 6 gives 1, while 9 would give -2
    // and is held at 6.
    EXPECT_EQ(TextMainMenu::RankHeader(6), "Your rank: <b>Legend // #1</b>");
    EXPECT_EQ(TextMainMenu::RankHeader(9), "Your rank: <b>Legend // #1</b>");
}

// Switching the language refills the menu at once; the quest announcement and the numbers follow it.
TEST(TextMainMenu, SwitchingTheLanguageRefillsTheMenu) {
    Menu menu("en-US");
    SwitchLang* btn = menu.app->scenes().find("Canvas/LangBtn")->GetComponent<SwitchLang>();
    EXPECT_EQ(QuestHooks::completedText(11), "Quest \"Hunter\" completed!");
    // Grouping is checked next to the texts because the number culture is kept in the game data
    // and has to change together with the language.
    EXPECT_EQ(GameData::inst()->culture.FormatGrouped(int64_t{1234}), "1,234");
    EXPECT_EQ(menu.label("LangBtn/Caption"), "English");
    // No frame is stepped between the click and the checks, so the refill has to happen within the
    // click.
    btn->OnClick();
    EXPECT_EQ(menu.label("LangBtn/Caption"), "Русский");
    // The escape takes exactly four hex digits, so this is a no-break space followed by 234.
    EXPECT_EQ(GameData::inst()->culture.FormatGrouped(int64_t{1234}), "1\u00A0234");
    EXPECT_EQ(menu.label("QuickStart"), menu.ru["quickStart"]);
    EXPECT_EQ(menu.label("Level"), "^//- Сержант - 5 уровень");
    EXPECT_EQ(QuestHooks::completedText(11), "Задание «Охотник» выполнено!");
    // A second quest, to show that the name is looked up by number in the new language too.
    EXPECT_EQ(QuestHooks::completedText(9), "Задание «Завсегдатай» выполнено!");
    // With two captions the second click wraps round to the first language.
    btn->OnClick();
    EXPECT_EQ(GameData::inst()->culture.name(), "en-US");
    EXPECT_EQ(menu.label("LangBtn/Caption"), "English");
    EXPECT_EQ(menu.label("QuickStart"), menu.en["quickStart"]);
    EXPECT_EQ(menu.label("Level"), "^//- Sergeant - Level 5");
}
