#pragma once
#include <string>
#include <vector>

#include "platform/engine/Component.hpp"
#include "platform/engine/Events.hpp"
#include "platform/engine/SceneSingleton.hpp"

namespace bw {

class NetView;

// The arena's chat. Lines come from players ("NewMessage" to everyone) and from the game itself on this
// device only (players joining or leaving, quest completions). Headless the shown lines are kept, at most
// four, oldest first; the typing field and the fading of lines come with the chat overlay.
class Chat : public Component, public SceneSingleton<Chat> {
public:
    static constexpr std::string_view kQuestSystem = "Quest System";
    static constexpr size_t kMaxLines = 4;

    struct Line {
        std::string sender;
        std::string message;
    };

    // Shows a line here only (a local event, or any quest line), or sends it to everyone in the room.
    static void SendMsg(const std::string& sender, const std::string& message, bool localEvent);

    const std::vector<Line>& lines() const { return lines_; }

    // "NewMessage"
    void NewMessage(std::string sender, std::string message);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    NetView* pView_ = nullptr;
    Subscription onQuest_, onMatch_;
    std::vector<Line> lines_;
};

}  // namespace bw
