#include "lobby/Chat.hpp"

#include "core/NetMessages.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/net/NetView.hpp"

namespace bw {

namespace {
constexpr std::string_view kNewMessageCall = Calls::NewMessage;
struct ChatState {
    Chat* inst = nullptr;
};
}  // namespace

Chat* Chat::inst() {
    App* app = App::currentOrNull();
    return app ? app->state<ChatState>().inst : nullptr;
}

void Chat::Awake() {
    app().state<ChatState>().inst = this;
    pView_ = gameObject().GetComponent<NetView>();
    if (pView_) pView_->registerCall(kNewMessageCall, this, &Chat::NewMessage);
}

void Chat::OnDestroy() {
    auto& st = app().state<ChatState>();
    if (st.inst == this) st.inst = nullptr;
}

void Chat::SendMsg(const std::string& sender, const std::string& message, bool localEvent) {
    Chat* chat = inst();
    if (!chat) return;
    if (localEvent || sender == kQuestSystem || !chat->pView_) {
        chat->NewMessage(sender, message);
        return;
    }
    chat->pView_->RPC(kNewMessageCall, RpcTarget::All, sender, message);
}

void Chat::NewMessage(std::string sender, std::string message) {
    if (lines_.size() >= kMaxLines) lines_.erase(lines_.begin());
    lines_.push_back({std::move(sender), std::move(message)});
}

}  // namespace bw
