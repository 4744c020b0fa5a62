/*
 * Draws the day's quests when the menu starts, then shows them in a panel that the open button
 * brings up. Opening refreshes the entries through ViewQuests, which also picks the quest to
 * describe through ChooseQuest. The chosen number stays in QuestID and links that choice to a
 * later press of the claim button. Progress comes from QuestHooks, the day's quests and their time
 * limit from the save, and the wording from the loaded language. The position of a child under
 * Quests is its quest number throughout, so the order of the children in the scene matters.
 */
#include "frontend/QuestsPanel.hpp"

#include <algorithm>
#include <exception>

#include "core/LangSystem.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/services/DeviceClock.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/RectTransform.hpp"
#include "core/GameData.hpp"
#include "progression/DailyQuests.hpp"
#include "progression/QuestHooks.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

namespace {

// One number is both the goal of a quest and the width of its bar, so progress turns into a bar
// offset by plain subtraction.
constexpr float kFull = QuestHooks::kComplete;

bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

void setShown(GameObject* o, bool shown) {
    if (o) o->SetActive(shown);
}

Text* textOf(GameObject* o) { return o ? o->GetComponent<Text>() : nullptr; }

}  // namespace

void QuestsPanel::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, Caption, Description, Award, AgreeButton, TimeToEndLimitation, Quests, questBadge, QuestsBtn,
                   characterView, panel, openBtn, closeBtn);
    std::vector<GameObject*> signs;
    // Copies at most as many signs as the array holds: a third authored sign is dropped, and with
    // only one authored the second slot keeps its value.
    if (f.read("questSigns", signs))
        for (size_t i = 0; i < std::min(signs.size(), questSigns.size()); ++i) questSigns[i] = signs[i];
    std::vector<int> awards;
    if (f.read("awardOfQuest", awards)) {
        awardOfQuest.clear();
        // The clamp comes before the narrowing: 40000 becomes 32767 and -5 becomes 0, where a bare
        // cast would wrap 40000 to a negative award.
        for (int a : awards) awardOfQuest.push_back(static_cast<int16_t>(std::clamp(a, 0, 32767)));
    }
}

void QuestsPanel::Start() {
    // The day's draw, as the lobby does when the main menu starts for a player who has played.
    SaveData& sv = SaveSystem::sv();
    if (sv.rang > 0) {
        // A failed draw is logged and goes no further, so the buttons below are still wired and
        // the panel still opens.
        try {
            DailyQuests::Generate(sv, app().prefs(), GameData::GetNetworkTime());
        } catch (const std::exception& e) {
            Log::Error("quests generation ex: {}", e.what());
        }
    }
    // The setting outlives the menu, so the badge keeps coming back on each start until Open sets
    // it to 0.
    setShown(questBadge.get(), app().prefs().GetInt(DailyQuests::kUncheckedSetting, 0) == 1);
    setShown(panel.get(), false);
    if (Button* b = openBtn.get()) b->onClick.AddListener([this] { Open(); });
    if (Button* b = closeBtn.get()) b->onClick.AddListener([this] { Close(); });
    // AgreeButton refers to the text; its button is looked up on the same object.
    if (Button* b = AgreeButton ? AgreeButton->gameObject().GetComponent<Button>() : nullptr)
        b->onClick.AddListener([this] { OnAgreeButton(); });
    // Each listener keeps its own copy of i, so a press on the third entry chooses quest 2.
    for (int i = 0; Quests && i < static_cast<int>(Quests->childCount()); ++i)
        if (Button* b = Quests->child(static_cast<size_t>(i))->GetComponent<Button>())
            b->onClick.AddListener([this, i] { ChooseQuest(i); });
}

// Gives null without a list or for a negative number, such as the -1 that QuestID starts with.
GameObject* QuestsPanel::entry(int quest) const {
    return Quests && quest >= 0 ? Quests->child(static_cast<size_t>(quest)) : nullptr;
}

bool QuestsPanel::activeAndComplete(int quest) const {
    return QuestHooks::isActive(quest) && QuestHooks::amount(quest) >= kFull;
}

// A missing entry or bar also gives 0, the same number as a full bar.
float QuestsPanel::barOffset(int quest) const {
    GameObject* e = entry(quest);
    GameObject* bar = e ? e->child(0) : nullptr;
    auto* rt = bar ? bar->GetComponent<RectTransform>() : nullptr;
    return rt ? rt->sizeDelta.x : 0;
}

void QuestsPanel::Close() {
    setShown(panel.get(), false);
    setShown(characterView.get(), true);
}

// Swaps the character view for the panel. The texts and the claim button are emptied before
// ViewQuests, because it fills them only when some quest is still active; with all of them claimed
// they stay blank.
void QuestsPanel::Open() {
    setShown(panel.get(), true);
    setShown(characterView.get(), false);
    if (Text* t = Caption.get()) t->text = LangSystem::lng().captionOfQuests;
    if (Text* t = Description.get()) t->text.clear();
    if (Text* t = Award.get()) t->text.clear();
    setShown(AgreeButton ? &AgreeButton->gameObject() : nullptr, false);
    ViewQuests();
    app().prefs().SetInt(DailyQuests::kUncheckedSetting, 0);
    setShown(questSigns[1].get(), false);
    setShown(questBadge.get(), false);
}

void QuestsPanel::ViewQuests() {
    const SaveData& sv = SaveSystem::sv();
    const lang& l = LangSystem::lng();
    bool completedMet = false;
    for (int i = 0; Quests && i < static_cast<int>(Quests->childCount()); ++i) {
        GameObject* e = entry(i);
        // Entries exist for every quest, and only those in today's draw are shown.
        if (!contains(sv.todaysQuestsCached, i)) {
            e->SetActive(false);
            continue;
        }
        e->SetActive(true);
        if (Text* name = textOf(e->child(2))) name->text = lang::Item(l.questName, i, "questName");
        if (Button* b = e->GetComponent<Button>()) b->setInteractable(true);
        auto* bar = e->child(0) ? e->child(0)->GetComponent<RectTransform>() : nullptr;
        if (bar) bar->sizeDelta.x = -kFull;
        if (QuestHooks::isActive(i)) {
            float p = QuestHooks::amount(i);
            // Active quests are chosen in turn until a complete one has been, so the first
            // complete quest wins, and without one the last active quest does. With progress 100
            // and 280 the second ends up chosen; with 280 and 100 the first stays.
            if (!completedMet) ChooseQuest(i);
            completedMet = completedMet || p >= kFull;
            // Progress 70 of 280 gives an offset of -210. The cap at 0 keeps a quest that overshot
            // its goal from widening the bar past full.
            if (bar) bar->sizeDelta.x = std::min(p - kFull, 0.0f);
        } else if (bar) {
            bar->sizeDelta.x = 0;  // claimed today
        }
    }
}

void QuestsPanel::ChooseQuest(int questID) {
    QuestID = questID;
    const lang& l = LangSystem::lng();
    bool active = QuestHooks::isActive(questID);
    if (Text* t = Description.get()) t->text = lang::Item(l.descriptionOfQuest, questID, "descriptionOfQuest");
    if (Text* t = Award.get()) {
        // A quest with no authored award shows 0 instead of reading past the end of the list.
        int16_t award = questID >= 0 && static_cast<size_t>(questID) < awardOfQuest.size()
                            ? awardOfQuest[static_cast<size_t>(questID)]
                            : int16_t{0};
        t->text = active ? l.award + ": " + std::string(GameData::CURRENCY) + std::to_string(award) + "." : "";
    }
    // Goes over all entries, not just the chosen one, so that the earlier choice loses its outline
    // and dims to 0.8.
    for (int i = 0; Quests && i < static_cast<int>(Quests->childCount()); ++i) {
        GameObject* e = entry(i);
        if (Text* name = textOf(e->child(2))) name->color.a = i == questID ? 1.0f : 0.8f;
        if (Text* frame = textOf(e->child(1))) frame->outline = i == questID;
    }
    bool claimable = active && QuestHooks::amount(questID) >= kFull;
    setShown(AgreeButton ? &AgreeButton->gameObject() : nullptr, claimable);
    if (claimable)
        if (Text* t = AgreeButton.get()) t->text = l.claimAward;
}

void QuestsPanel::OnAgreeButton() {
    // Completion is tested again at the press, since the button only reflects the moment the quest
    // was chosen. Claim runs only when that test passes, and the panel changes only when Claim
    // succeeds.
    if (activeAndComplete(QuestID) && DailyQuests::Claim(SaveSystem::sv(), QuestID, awardOfQuest)) {
        if (Text* t = Award.get()) t->text.clear();
        setShown(AgreeButton ? &AgreeButton->gameObject() : nullptr, false);
        // Comes after the clearing, because it may choose another active quest and fill the award
        // and the button again.
        ViewQuests();
    }
    setShown(questSigns[0].get(), false);
}

void QuestsPanel::Update() {
    if (!panel || !panel->activeSelf()) return;
    const SaveData& sv = SaveSystem::sv();
    if (sv.curTimeLimitationForQuests <= 0) {
        if (Text* t = Caption.get()) t->text = LangSystem::lng().captionOfQuests;
        return;
    }
    // Worked out from the clock on each frame rather than counted down, so frames missed while the
    // panel was closed cause no drift.
    if (Text* t = TimeToEndLimitation.get())
        t->text = DailyQuests::TimeLeftText(DeviceClock::toTicks(DeviceClock::now(app())), sv.curTimeLimitationForQuests);
}

}  // namespace bw
