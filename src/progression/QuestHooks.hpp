#pragma once
#include <string>

namespace bw {

struct SaveBase;

// The places in a match that advance the daily quests write the save record's quest lists through here:
// only an active quest below 280 moves, and reaching 280 announces the quest in the chat (this device only).
class QuestHooks {
public:
    static constexpr float kComplete = 280.0f;

    // Whether `quest` is among today's unclaimed quests.
    static bool isActive(int quest);
    // Its progress, or 0 when it is not active.
    static float amount(int quest);
    // Adds `by` to an active quest below 280; true when this made it complete.
    static bool advance(int quest, float by);
    // Sets an active quest below 280 to `value` (at most 280); true when this made it complete.
    static bool set(int quest, float value);
    // The same on a record of its own, without the announcement (the caller announces what completed).
    static bool advance(SaveBase& sv, int quest, float by);
    static bool set(SaveBase& sv, int quest, float value);
    // Active and below 280.
    static bool isOpen(const SaveBase& sv, int quest);
    // Announces a completed quest: the chat line from "Quest System".
    static void announce(int quest);
    // The line that announces `quest`; quests 9 and 11 go by the names of quests 1 and 3.
    static std::string completedText(int quest);
};

}  // namespace bw
