/*
 * Progress lives in two parallel lists of the save record, quest numbers and amounts, and each
 * operation first looks up the quest's index. The overloads that take a record change only that
 * record and report the moment of completion; those without one apply them to the current save and
 * then raise the event.
 */
#include "progression/QuestHooks.hpp"

#include <algorithm>

#include "core/LangSystem.hpp"
#include "platform/engine/Events.hpp"
#include "progression/QuestCompleted.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

namespace {
// Searches only the length both lists share: with three quests and two amounts, index 2 is never
// returned, since it would read past the amounts.
int slotOf(const SaveBase& sv, int quest) {
    size_t n = std::min(sv.curQuests.size(), sv.curAmountsForQuests.size());
    for (size_t i = 0; i < n; ++i)
        if (sv.curQuests[i] == quest) return static_cast<int>(i);
    return -1;
}
}  // namespace

bool QuestHooks::isActive(int quest) { return slotOf(SaveSystem::sv(), quest) >= 0; }

float QuestHooks::amount(int quest) {
    SaveData& sv = SaveSystem::sv();
    int i = slotOf(sv, quest);
    return i < 0 ? 0.0f : sv.curAmountsForQuests[static_cast<size_t>(i)];
}

bool QuestHooks::advance(SaveBase& sv, int quest, float by) {
    int i = slotOf(sv, quest);
    if (i < 0) return false;
    float& a = sv.curAmountsForQuests[static_cast<size_t>(i)];
    // A complete quest no longer moves, so completion is reported once: 270 plus 20 gives 290 and
    // true, and the next call returns false.
    if (a >= kComplete) return false;
    a += by;
    return a >= kComplete;
}

bool QuestHooks::set(SaveBase& sv, int quest, float value) {
    int i = slotOf(sv, quest);
    if (i < 0) return false;
    float& a = sv.curAmountsForQuests[static_cast<size_t>(i)];
    if (a >= kComplete) return false;
    // Only the top is capped; a value below the present amount lowers the progress.
    a = std::min(value, kComplete);
    return a >= kComplete;
}

bool QuestHooks::isOpen(const SaveBase& sv, int quest) {
    int i = slotOf(sv, quest);
    return i >= 0 && sv.curAmountsForQuests[static_cast<size_t>(i)] < kComplete;
}

bool QuestHooks::advance(int quest, float by) {
    if (!advance(SaveSystem::sv(), quest, by)) return false;
    announce(quest);
    return true;
}

bool QuestHooks::set(int quest, float value) {
    if (!set(SaveSystem::sv(), quest, value)) return false;
    announce(quest);
    return true;
}

std::string QuestHooks::completedText(int quest) {
    int named = quest == 9 ? 1 : quest == 11 ? 3 : quest;
    const lang& l = LangSystem::lng();
    const std::string& name = lang::Item(l.questName, named, "questName");
    std::string text = l.chat_questCh_completed;
    constexpr std::string_view key = "{QUEST_NAME}";
    if (size_t at = text.find(key); at != std::string::npos) text.replace(at, key.size(), name);
    return text;
}

void QuestHooks::announce(int quest) {
    std::string text = completedText(quest);
    // The event holds a reference to the text, so the local must outlive the call; a listener that
    // needs the text later must copy it.
    raiseEvent(QuestCompleted{quest, text});
}

}  // namespace bw
