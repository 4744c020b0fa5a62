#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "LangTestSupport.hpp"
#include "core/Lang.hpp"
#include "core/LangSystem.hpp"
#include "core/SwitchLang.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/services/DeviceInfo.hpp"

using namespace bw;
using nlohmann::json;

namespace {

// The first scene: the language system and a language button with its two flags.
constexpr const char* kFirstScene = R"({"name":"First","buildIndex":0,"objects":[
    {"name":"LangSystem","components":[{"type":"LangSystem"}]},
    {"name":"LangBtn","components":[{"type":"SwitchLang","flags":["flag_en","flag_ru"]}]}]})";

struct Phone {
    test::LanguageFolder folder;
    std::unique_ptr<App> app = test::makeDevice(folder.root(), test::registerLangComponents);
    AppScope scope{*app};

    // Starts the game: the first scene creates the language system.
    void start() { ASSERT_TRUE(app->scenes().loadSceneText(kFirstScene, "First")); }
    SwitchLang* button() const { return app->scenes().find("LangBtn")->GetComponent<SwitchLang>(); }
    bool logged(std::string_view a, std::string_view b = {}) const {
        for (auto& line : app->log().lines())
            if (line.text.find(a) != std::string::npos && line.text.find(b) != std::string::npos) return true;
        return false;
    }
};

std::string text(const json& doc, const char* key) { return doc.at(key).get<std::string>(); }

// Placeholders the code replaces: they must come through a translation untouched.
std::multiset<std::string> placeholders(const std::string& s) {
    static const std::regex marker(R"(\{[A-Za-z_]+\}|<(damage|firerate)-\d+>)");
    std::multiset<std::string> out;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), marker); it != std::sregex_iterator(); ++it)
        out.insert(it->str());
    return out;
}

}  // namespace

// Every key of the record is in both shipped files with the right shape, list lengths cover every index the
// game uses, and the Russian file is a translation: every text differs from the English one, placeholders are
// kept, and no English is left but the game's name and "ID".
TEST(LanguageFiles, BothFilesAreCompleteAndTheRussianOneIsTranslated) {
    std::set<std::string_view> keys;
    for (const LangField& f : langFields()) EXPECT_TRUE(keys.insert(f.key).second) << f.key;
    EXPECT_EQ(keys.size(), 129u);

    json en = test::shippedLanguage("en-US");
    json ru = test::shippedLanguage("ru-RU");
    json levels = json::parse(test::readText(std::filesystem::path(BW_ASSETS_DIR) / "data/expPointsByLevel.json"));
    json weapons = json::parse(test::readText(std::filesystem::path(BW_ASSETS_DIR) / "data/weapons.json"));
    json content = json::parse(test::readText(std::filesystem::path(BW_ASSETS_DIR) / "data/gamedata.json"));
    const std::map<std::string, size_t> lengths = {
        {"playerRang", levels["expPointsByLevel"].size()},  // by level
        {"playerRank", content["ranksSprites"].size()},     // by rank
        {"descriptionOfSkill", 20}, {"descriptionOfCharacters", 5},
        {"descriptionOfWeapons", weapons["weapons"].size() - 1},  // by weapon id - 1; id 0 is bare hands
        {"descriptionOfExchange", 6}, {"questName", 12}, {"descriptionOfQuest", 12},
        {"qualityNames", 3}, {"controlNames", 2},
        {"tutorCaptions", 8}, {"tutorDescriptions", 8}, {"tutorDescriptionsAdvancedControl", 8},
        {"dificultStates", 7},
    };
    const std::regex english(R"([A-Za-z]{2,})");
    const std::set<std::string> allowedLatin = {"Brasswick", "ID"};

    for (const LangField& f : langFields()) {
        std::string key(f.key);
        SCOPED_TRACE(key);
        ASSERT_TRUE(en.contains(key));
        ASSERT_TRUE(ru.contains(key));
        std::vector<std::string> enTexts, ruTexts;
        if (f.text) {
            ASSERT_TRUE(en[key].is_string());
            ASSERT_TRUE(ru[key].is_string());
            enTexts = {en[key].get<std::string>()};
            ruTexts = {ru[key].get<std::string>()};
        } else {
            ASSERT_TRUE(en[key].is_array());
            ASSERT_TRUE(ru[key].is_array());
            enTexts = en[key].get<std::vector<std::string>>();
            ruTexts = ru[key].get<std::vector<std::string>>();
            ASSERT_EQ(enTexts.size(), ruTexts.size());
            ASSERT_TRUE(lengths.count(key)) << "a list the game does not index";
            EXPECT_GE(enTexts.size(), lengths.at(key));
        }
        for (size_t i = 0; i < enTexts.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(enTexts[i].empty());
            EXPECT_NE(enTexts[i], ruTexts[i]) << "left untranslated";
            EXPECT_EQ(placeholders(enTexts[i]), placeholders(ruTexts[i]));
            std::string words = std::regex_replace(ruTexts[i], std::regex(R"(\{[A-Za-z_]+\}|<[a-z]+-\d+>)"), "");
            for (auto it = std::sregex_iterator(words.begin(), words.end(), english); it != std::sregex_iterator(); ++it)
                EXPECT_TRUE(allowedLatin.count(it->str())) << "English left in the Russian text: " << it->str();
        }
    }
    // A weapon's description shows its own damage and rate of fire.
    for (size_t i = 0; i < en["descriptionOfWeapons"].size(); ++i) {
        std::string d = en["descriptionOfWeapons"][i];
        EXPECT_NE(d.find("<damage-" + std::to_string(i + 1) + ">"), std::string::npos) << i;
        EXPECT_NE(d.find("<firerate-" + std::to_string(i + 1) + ">"), std::string::npos) << i;
    }
    for (const char* key : {"chat_questCh_completed"}) EXPECT_EQ(placeholders(text(en, key)).count("{QUEST_NAME}"), 1u);
    EXPECT_EQ(placeholders(text(en, "getThisMoneyNY")).count("{GIFT}"), 1u);
    for (size_t c : {0u, 4u, 12u, 16u})  // the skills a button or the right stick triggers
        EXPECT_EQ(placeholders(en["descriptionOfSkill"][c]).count("{IF_AdvancedControl}"), 1u) << c;
}

// The shipped files read without a single complaint.
TEST(LangSystem, ShippedFilesLoadCleanly) {
    for (const char* code : {"en-US", "ru-RU"}) {
        Phone phone;
        phone.app->prefs().SetString("Language", code);
        phone.start();
        EXPECT_TRUE(LangSystem::LanguageIsLoaded());
        EXPECT_EQ(LangSystem::LoadedLanguage(), code);
        EXPECT_EQ(LangSystem::lng().quickStart, text(test::shippedLanguage(code), "quickStart"));
        EXPECT_EQ(LangSystem::lng().or_, text(test::shippedLanguage(code), "or"));
        for (auto& line : phone.app->log().lines()) EXPECT_EQ(line.level, LogLevel::Info) << line.text;
        EXPECT_TRUE(phone.logged("Language is loaded"));
    }
}

// The first start picks the language from the store or the device; what it picks is stored back.
TEST(LangSystem, ChoosesTheStoredOrTheDevicesLanguage) {
    struct Case {
        const char* stored;  // nullptr: nothing stored
        const char* device;
        const char* language;
        bool warned;
    } cases[] = {
        {nullptr, "uk_UA.UTF-8", "ru-RU", false},
        {nullptr, "be_BY", "ru-RU", false},
        {nullptr, "ru", "ru-RU", false},
        {nullptr, "de_DE.UTF-8", "en-US", false},
        {nullptr, "C", "en-US", false},
        {"en_US", "ru_RU", "en-US", false},  // the stored form wins, "_" read as "-"
        {"ru_RU", "en_GB", "ru-RU", false},
        {"de-DE", "ru_RU", "en-US", true},              // a language we do not ship
        {"../../../etc/passwd", "en_US", "en-US", true},  // never a path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : c.device);
        Phone phone;
        if (c.stored) phone.app->prefs().SetString("Language", c.stored);
        DeviceInfo::of(*phone.app).setSystemLanguage(DeviceInfo::LanguageOfLocale(c.device));
        phone.start();
        EXPECT_EQ(phone.app->prefs().GetString("Language"), c.language);
        EXPECT_EQ(LangSystem::CurrentLanguage(), c.language);
        EXPECT_EQ(LangSystem::LoadedLanguage(), c.language);
        EXPECT_EQ(LangSystem::lng().start, text(test::shippedLanguage(c.language), "start"));
        EXPECT_EQ(phone.logged("is not one we have"), c.warned);
    }
}

// A Russian file that lacks keys or holds them in the wrong shape shows English for exactly those, and says
// which file and which key.
TEST(LangSystem, WhatTheRussianFileLacksShowsInEnglish) {
    Phone phone;
    json en = test::shippedLanguage("en-US");
    json ru = test::shippedLanguage("ru-RU");
    ru.erase("quickStart");
    ru["nope"] = 7;
    ru["questName"] = {"Чемпион", 3};               // short, and one entry not text
    ru["dificultStates"] = "Легко";                   // not a list
    phone.folder.write("ru-RU", ru);
    phone.app->prefs().SetString("Language", "ru-RU");
    phone.start();

    const lang& l = LangSystem::lng();
    EXPECT_EQ(LangSystem::LoadedLanguage(), "ru-RU");
    EXPECT_EQ(l.quickStart, text(en, "quickStart"));
    EXPECT_EQ(l.nope, text(en, "nope"));
    EXPECT_EQ(l.start, text(ru, "start"));  // the rest stays Russian
    ASSERT_EQ(l.questName.size(), en["questName"].size());
    EXPECT_EQ(l.questName[0], "Чемпион");
    EXPECT_EQ(l.questName[1], en["questName"][1]);
    EXPECT_EQ(l.questName[5], en["questName"][5]);
    EXPECT_EQ(l.dificultStates, en["dificultStates"].get<std::vector<std::string>>());

    std::string file = phone.folder.file("ru-RU").string();
    EXPECT_TRUE(phone.logged(file, "\"quickStart\" is missing"));
    EXPECT_TRUE(phone.logged(file, "\"nope\" is not text"));
    EXPECT_TRUE(phone.logged(file, "\"questName\"[1] is not text"));
    EXPECT_TRUE(phone.logged(file, "\"questName\" has 2 of 12 entries"));
    EXPECT_TRUE(phone.logged(file, "\"dificultStates\" is not a list of texts"));
}

// A Russian file that cannot be read or is not JSON leaves the whole game in English, never blank; with no
// readable file at all every label shows its key.
TEST(LangSystem, UnreadableFilesFallBackToEnglishThenToKeys) {
    struct Case {
        const char* name;
        const char* ruText;  // nullptr: no file
        const char* enText;  // nullptr: the shipped file
        const char* log;
        bool keys;
    } cases[] = {
        {"missing", nullptr, nullptr, "cannot be read", false},
        {"truncated", "{\n  \"start\": \"Старт\",\n  \"quickStart\": \"Быс", nullptr, "malformed JSON, parse error at line 3", false},
        {"not an object", "[\"Старт\"]", nullptr, "not a JSON object", false},
        {"empty", "", nullptr, "malformed JSON, parse error at line 1", false},
        {"both broken", "{", "{", "malformed JSON", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Phone phone;
        if (c.ruText)
            phone.folder.write("ru-RU", std::string(c.ruText));
        else
            phone.folder.remove("ru-RU");
        if (c.enText) phone.folder.write("en-US", std::string(c.enText));
        phone.app->prefs().SetString("Language", "ru-RU");
        phone.start();

        EXPECT_TRUE(LangSystem::LanguageIsLoaded());
        EXPECT_EQ(LangSystem::LoadedLanguage(), "en-US");
        EXPECT_EQ(LangSystem::CurrentLanguage(), "ru-RU");  // the player's choice is kept for a mended file
        const lang& l = LangSystem::lng();
        EXPECT_EQ(l.quickStart, c.keys ? "quickStart" : text(test::shippedLanguage("en-US"), "quickStart"));
        EXPECT_TRUE(phone.logged(phone.folder.file("ru-RU").string(), c.log));
        EXPECT_TRUE(phone.logged("Language is loaded"));
    }
}

// The language button walks the languages in order and wraps; each click stores, reloads and tells the screen.
TEST(SwitchLang, ClicksGoRoundTheLanguagesAndReloadEachTime) {
    Phone phone;
    phone.app->prefs().SetString("Language", "en-US");
    phone.start();
    phone.app->StepFrames(1);
    SwitchLang* btn = phone.button();
    EXPECT_EQ(btn->langIndex, 1);
    EXPECT_EQ(btn->image, "flag_en");
    int refreshes = 0;
    LangSystem::LangLoaded().AddListener([&] { ++refreshes; });
    json en = test::shippedLanguage("en-US");
    json ru = test::shippedLanguage("ru-RU");

    struct Step {
        const char* language;
        int index;
        const char* flag;
        const json* texts;
    } steps[] = {{"ru-RU", 2, "flag_ru", &ru}, {"en-US", 1, "flag_en", &en}, {"ru-RU", 2, "flag_ru", &ru},
                 {"en-US", 1, "flag_en", &en}};
    size_t loads = phone.app->log().count("Language is loaded");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.language);
        btn->OnClick();
        EXPECT_EQ(phone.app->prefs().GetString("Language"), s.language);
        EXPECT_EQ(LangSystem::LoadedLanguage(), s.language);
        EXPECT_EQ(btn->langIndex, s.index);
        EXPECT_EQ(btn->image, s.flag);
        EXPECT_EQ(LangSystem::lng().quickStart, text(*s.texts, "quickStart"));
        EXPECT_EQ(LangSystem::lng().questName[3], (*s.texts)["questName"][3]);
        EXPECT_EQ(phone.app->log().count("Language is loaded"), ++loads);
    }
    EXPECT_EQ(refreshes, 4);

    // A Russian file broken mid-game: the next switch shows English, the switch after it works again.
    phone.folder.write("ru-RU", std::string("{\"start\":"));
    btn->OnClick();
    EXPECT_EQ(LangSystem::lng().quickStart, text(en, "quickStart"));
    phone.folder.write("ru-RU", ru);
    btn->OnClick();
    btn->OnClick();
    EXPECT_EQ(LangSystem::lng().quickStart, text(ru, "quickStart"));
}

// The language system lives across scene loads, once; a second one in a later scene removes itself.
TEST(LangSystem, OneInstanceSurvivesSceneLoads) {
    Phone phone;
    phone.start();
    LangSystem* first = LangSystem::inst();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(phone.app->scenes().loadSceneText(kFirstScene, "First"));
    phone.app->StepFrames(1);
    EXPECT_EQ(LangSystem::inst(), first);
    int systems = 0;
    for (auto& root : phone.app->scenes().roots())
        if (root->GetComponent<LangSystem>() && root->alive()) ++systems;
    EXPECT_EQ(systems, 1);
}

// An arena started on its own, with no first scene, still has its words.
TEST(LangSystem, ReadingTheRecordBeforeAnyLoadLoadsTheStoredLanguage) {
    Phone phone;
    phone.app->prefs().SetString("Language", "ru_RU");
    EXPECT_FALSE(LangSystem::LanguageIsLoaded());
    EXPECT_EQ(LangSystem::lng().teammate, text(test::shippedLanguage("ru-RU"), "teammate"));
    EXPECT_EQ(phone.app->prefs().GetString("Language"), "ru-RU");
    EXPECT_TRUE(LangSystem::LanguageIsLoaded());
}

TEST(LangRecord, ListEntriesOutOfRangeReadAsEmpty) {
    Phone phone;
    phone.start();
    const lang& l = LangSystem::lng();
    EXPECT_EQ(lang::Item(l.dificultStates, 2, "dificultStates"), l.dificultStates[2]);
    EXPECT_EQ(lang::Item(l.dificultStates, 7, "dificultStates"), "");
    EXPECT_EQ(lang::Item(l.dificultStates, -1, "dificultStates"), "");
    EXPECT_TRUE(phone.logged("dificultStates[7] does not exist"));
}
