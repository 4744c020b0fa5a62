/*
 * Lets a client play against a room core in the same process through the ordinary transport
 * interface. send() hands bytes straight to the core, and what the core answers through
 * sendToPeer() and closePeer() waits in inbox_ until poll() takes it out, oldest first. The core
 * is ticked nowhere but in poll(), so the client has to keep polling.
 */
#include <deque>
#include <memory>

#include "platform/engine/App.hpp"
#include "platform/engine/Log.hpp"
#include "platform/net/NetTransport.hpp"
#include "platform/net/RoomCore.hpp"

// Offline mode: a room core of its own inside the App, reached without any network in between, so the offline
// room answers every call and callback exactly as the room service does.

namespace bw {

namespace {

class OfflineTransport final : public NetTransport, public RoomCoreHost {
public:
    explicit OfflineTransport(App& app)
        : app_(app),
          clock_([&app] { return app.time().realtimeSinceStartup; }),
          core_(clock_, *this, RoomCoreSettings{.name = "offline", .region = "offline"}) {
        core_.log().setSink([this](LogLevel level, std::string_view text) { app_.log().write(level, text); });
        core_.peerConnected(kPeer);
        // The link is up from the start, so Connected is queued here and reaches the client
        // through poll().
        TransportEvent up;
        up.kind = TransportEvent::Kind::Connected;
        inbox_.push_back(std::move(up));
    }
    ~OfflineTransport() override { close(); }

    void send(std::span<const uint8_t> bytes, NetChannel) override {
        if (!closed_) core_.peerMessage(kPeer, bytes);
    }
    bool poll(TransportEvent& out) override {
        if (closed_) return false;
        // Ticked before the queue is looked at, so an event the tick produces can be returned by
        // this same call.
        core_.tick();
        if (inbox_.empty()) return false;
        out = std::move(inbox_.front());
        inbox_.pop_front();
        return true;
    }
    void close() override {
        if (closed_) return;
        // Set before peerLost(), so that messages the core sends from there are dropped, and the
        // destructor's close() does nothing after an earlier one.
        closed_ = true;
        inbox_.clear();
        core_.peerLost(kPeer);
    }
    std::string address() const override { return "offline"; }

    void sendToPeer(PeerId, std::span<const uint8_t> bytes, NetChannel) override {
        if (closed_) return;
        TransportEvent ev;
        ev.kind = TransportEvent::Kind::Message;
        ev.bytes.assign(bytes.begin(), bytes.end());
        inbox_.push_back(std::move(ev));
    }
    void closePeer(PeerId) override {
        TransportEvent ev;
        ev.kind = TransportEvent::Kind::Closed;
        ev.cause = DisconnectCause::DisconnectByServerLogic;
        inbox_.push_back(std::move(ev));
    }

private:
    static constexpr PeerId kPeer = 1;
    App& app_;
    // Declared before core_, which is built on it and destroyed before it.
    FunctionClock clock_;
    RoomCore core_;
    std::deque<TransportEvent> inbox_;
    bool closed_ = false;
};

}  // namespace

std::unique_ptr<NetTransport> makeOfflineTransport(App& app) { return std::make_unique<OfflineTransport>(app); }

}  // namespace bw
