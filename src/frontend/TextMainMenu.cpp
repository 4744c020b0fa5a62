/*
 * Writes the main menu's texts from the loaded language and from the player's save. Deserialize
 * resolves each row of the label table into labels_ at the same index, and updLang later walks the
 * two side by side. While enabled, the menu refreshes on two triggers, a language load and the
 * refreshMainMenu hook; OnDisable removes both. updLang waits for a language, while UpdateMoney
 * needs only the save.
 */
#include "frontend/TextMainMenu.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/LangSystem.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Math.hpp"
#include "platform/engine/Transform.hpp"
#include "platform/ui/Text.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

namespace {

// Labels that show one text as it is (with a suffix where the menu adds one).
struct PlainLabel {
    std::string_view field;
    // A pointer to a member rather than a text: the string is read from whichever language record
    // is current when the labels are filled.
    std::string lang::*text;
    std::string_view suffix = {};
};

// A row's position is its index in labels_. Several rows may share one string, as pvp and pvp1 do,
// because each field holds a single label.
constexpr PlainLabel kPlainLabels[] = {
    {"fuckGoBack1", &lang::fuckGoBack},
    {"fuckGoBack3", &lang::fuckGoBack},
    {"fuckGoBack4", &lang::fuckGoBack},
    {"fuckGoBack6", &lang::fuckGoBack},
    {"fuckGoBack7", &lang::fuckGoBack},
    {"allSounds", &lang::allSounds},
    {"music", &lang::music},
    {"quickStart", &lang::quickStart},
    {"customize", &lang::customize},
    {"charactersHeader", &lang::charactersHeader},
    {"weaponOnSpawn", &lang::weaponOnSpawn},
    {"skillsHeader", &lang::skillsHeader},
    {"youCanChangeName", &lang::youCanChangeName},
    {"start", &lang::start},
    {"campaign", &lang::campaign},
    {"enableInternetPlz", &lang::enableInternetPlz},
    {"authors", &lang::authors},
    {"gameMode", &lang::gameMode},
    {"rate", &lang::rate},
    {"update", &lang::update},
    {"exit", &lang::exit},
    {"qualityHeader", &lang::qualityHeader},
    {"controlHeader", &lang::controlHeader},
    {"rateThisAppPlz", &lang::rateThisAppPlz},
    {"updateThisAppPlz", &lang::updateThisAppPlz},
    {"cancel", &lang::cancel},
    {"team", &lang::team},
    {"teamId", &lang::teamId},
    {"quests", &lang::quests},
    {"annotation_rank_text", &lang::annotation_rank_text},
    {"characters", &lang::characters},
    {"weapons", &lang::weapons},
    {"resources", &lang::resources},
    {"pvp", &lang::pvp},
    {"pvp1", &lang::pvp},
    {"pve", &lang::pve},
    {"pve1", &lang::pve},
    {"nope", &lang::nope},
    {"nope1", &lang::nope},
    {"thanks", &lang::thanks, "!"},
    {"readyBtn", &lang::notReady},
    {"tutorialRankedUp", &lang::tutorialMainMenu_RankedUp},
    {"tutorialRankedDown", &lang::tutorialMainMenu_RankedDown},
};

// An absent field leaves the list as it was. An object without a Text still takes an empty slot,
// so the names after it keep their index.
void readLabels(const FieldReader& f, std::string_view name, std::vector<Ref<Text>>& out) {
    std::vector<GameObject*> objects;
    if (!f.read(name, objects)) return;
    out.clear();
    for (GameObject* o : objects) out.emplace_back(o ? o->GetComponent<Text>() : nullptr);
}

void set(const Ref<Text>& label, std::string text) {
    if (Text* t = label.get()) t->text = std::move(text);
}

// Compares the whole tag, so only exactly "ru-RU" gets the Russian word order and layout.
bool russian() { return LangSystem::LoadedLanguage() == "ru-RU"; }

}  // namespace

void TextMainMenu::Deserialize(const FieldReader& f) {
    // The slots must exist before the loop reads into them by index.
    labels_.assign(std::size(kPlainLabels), nullptr);
    for (size_t i = 0; i < std::size(kPlainLabels); ++i) f.read(kPlainLabels[i].field, labels_[i]);
    readLabels(f, "qualityNames", qualityNames_);
    readLabels(f, "controlNames", controlNames_);
    f.read("playerRang", playerRang_);
    f.read("rankingMMR", rating_);
    f.read("annotation_rank_header", rankHeader_);
    f.read("annotation_exp_header", expHeader_);
    f.read("waitLoading", waitLoading_);
    f.read("playerName", playerName_);
    f.read("btc", btc_);
}

void TextMainMenu::Awake() { bindInstance(app(), *this, this); }

void TextMainMenu::OnEnable() {
    langListener_ = LangSystem::LangLoaded().AddListener([this] {
        updLang();
        UpdateMoney();
    });
    // The hook has one slot, not a list of listeners: assigning replaces what was there. It
    // captures this menu, so OnDisable has to clear it.
    SaveSystem::hooks().refreshMainMenu = [this] {
        updLang();
        UpdateMoney();
    };
    // The language may have been loaded before the listener was added, so the first fill is done
    // here.
    updLang();
    UpdateMoney();
}

void TextMainMenu::OnDisable() {
    LangSystem::LangLoaded().RemoveListener(langListener_);
    langListener_ = 0;
    SaveSystem::hooks().refreshMainMenu = nullptr;
}

void TextMainMenu::OnDestroy() { unbindInstance(app(), this); }

// Levels count from 0 and are shown from 1: level 4 takes the title at index 4 and reads "title -
// 5 word" in Russian, "title - word 5" otherwise.
std::string TextMainMenu::LevelLine(int level) {
    const lang& l = LangSystem::lng();
    const std::string& title = lang::Item(l.playerRang, level, "playerRang");
    if (russian()) return fmt::format("^//- {} - {} {}", title, level + 1, l.mainMenuTopPanel_level);
    return fmt::format("^//- {} - {} {}", title, l.mainMenuTopPanel_level, level + 1);
}

std::string TextMainMenu::RankHeader(int rank) {
    const lang& l = LangSystem::lng();
    int count = static_cast<int>(l.playerRank.size());
    // The inner max keeps the upper bound at 0 for an empty list, since clamp requires bounds in
    // order. With 10 names, rank 3 shows as #7, rank 9 as #1, and rank 12 is cut to 9 and also
    // shows as #1.
    int r = std::clamp(rank, 0, std::max(count - 1, 0));
    const std::string& name = lang::Item(l.playerRank, r, "playerRank");
    // The position counts from the top; a rank past the last name (a longer rating table than the language
    // has names) shows as the top one instead of a negative place.
    return fmt::format("{} <b>{} // #{}</b>", l.annotation_rank_header, name, count - r);
}

void TextMainMenu::updLang() {
    if (!LangSystem::LanguageIsLoaded()) return;
    const lang& l = LangSystem::lng();
    // The first bound covers a menu that was never deserialized, whose labels_ is empty.
    for (size_t i = 0; i < labels_.size() && i < std::size(kPlainLabels); ++i)
        set(labels_[i], l.*kPlainLabels[i].text + std::string(kPlainLabels[i].suffix));
    for (size_t i = 0; i < qualityNames_.size(); ++i)
        set(qualityNames_[i], lang::Item(l.qualityNames, static_cast<int>(i), "qualityNames"));
    for (size_t i = 0; i < controlNames_.size(); ++i)
        set(controlNames_[i], lang::Item(l.controlNames, static_cast<int>(i), "controlNames"));
    set(waitLoading_, l.wait);

    const SaveData& sv = SaveSystem::sv();
    set(playerRang_, LevelLine(sv.level));
    set(rating_, fmt::format("{} mmr", sv.rankingMMR));
    set(rankHeader_, RankHeader(sv.rank));
    // The thresholds belong to the SaveSystem instance. Without it, or past the last threshold,
    // the label keeps its earlier text.
    if (SaveSystem* save = SaveSystem::inst()) {
        const auto& thresholds = save->expPointsByLevel();
        // A negative level is raised to 0 before the cast, which would otherwise turn it into a
        // huge index.
        size_t next = static_cast<size_t>(std::max(save->nextLevel(), 0));
        if (next < thresholds.size()) set(expHeader_, fmt::format("{}{} / {}", l.annotation_exp_header, sv.rang, thresholds[next]));
    }

    // The Russian caption is longer: smaller and shifted to fit the same panel.
    if (Text* wait = waitLoading_.get()) {
        // Both layouts are written out in full, so switching from Russian to another language
        // restores the position and scale.
        bool ru = russian();
        wait->transform().setLocalPosition(ru ? Vector3{-11.45f, 1.23f, 0} : Vector3{-5, 0, 0});
        wait->transform().setLocalScale(ru ? Vector3{0.9f, 1.35f, 0} : Vector3{1, 1.35f, 0});
    }
}

// Rounds the amount to two decimals: 1.237 becomes 123.7, then 124, and shows as 1.24.
void TextMainMenu::UpdateMoney() {
    const SaveData& sv = SaveSystem::sv();
    set(playerName_, sv.name);
    set(btc_, fmt::format("{}°", RoundHalfEven(sv.btc * 100.0) / 100.0));
}

}  // namespace bw
