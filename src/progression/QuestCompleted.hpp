#pragma once
#include <string>

namespace bw {

// A daily quest reached its goal on this device (raised with raiseEvent). The chat shows `text` as a line of
// the quest system.
struct QuestCompleted {
    int quest = 0;
    const std::string& text;
};

}  // namespace bw
