/*
 * Gathers chat lines from network calls, quest completions and match events into one short list.
 * All routes end in NewMessage, which keeps the limit.
 */
#include "lobby/Chat.hpp"

#include "core/NetMessages.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/net/NetView.hpp"
#include "match/MatchEvents.hpp"
#include "progression/QuestCompleted.hpp"

namespace bw {

namespace {
constexpr std::string_view kNewMessageCall = Calls::NewMessage;
}  // namespace

void Chat::Awake() {
    bindInstance(app(), *this, this);
    onQuest_ = events<QuestCompleted>(app()).subscribe([this](const QuestCompleted& e) {
        // Only the bound chat reacts, so a second Chat in the scene adds no lines for the same
        // event.
        if (inst() == this) NewMessage(std::string(kQuestSystem), e.text);
    });
    onMatch_ = events<MatchChatLine>(app()).subscribe([this](const MatchChatLine& e) {
        if (inst() == this) NewMessage(e.sender, e.text);
    });
    pView_ = gameObject().GetComponent<NetView>();
    if (pView_) pView_->registerCall(kNewMessageCall, this, &Chat::NewMessage);
}

void Chat::OnDestroy() {
    // The handlers capture this object and must not outlive it.
    onQuest_.reset();
    onMatch_.reset();
    unbindInstance(app(), this);
}

void Chat::SendMsg(const std::string& sender, const std::string& message, bool localEvent) {
    Chat* chat = inst();
    if (!chat) return;
    // Without a NetView the line is still shown on this device.
    if (localEvent || sender == kQuestSystem || !chat->pView_) {
        chat->NewMessage(sender, message);
        return;
    }
    chat->pView_->RPC(kNewMessageCall, RpcTarget::All, sender, message);
}

void Chat::NewMessage(std::string sender, std::string message) {
    // The oldest line goes before the new one is added: a fifth line pushes out the first.
    if (lines_.size() >= kMaxLines) lines_.erase(lines_.begin());
    lines_.push_back({std::move(sender), std::move(message)});
}

}  // namespace bw
