/*
 * Runs one App's connection to the room service from two frame hooks. Delivery first runs
 * postponed local events, then polls the transport and hands each message to its `on` overload,
 * which updates the state and calls the listeners. Flushing serializes views and sends the outbox,
 * each at its own rate. A connection goes from transport up, through Hello and Welcome, to the
 * idle state or straight into a rejoin; only after Welcome does the client count as connected. The
 * shared clock is the local clock plus an offset estimated from round trips.
 */
#include "platform/net/NetClient.hpp"

#include <algorithm>

#include "platform/engine/App.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetView.hpp"

namespace bw {

std::unique_ptr<NetTransport> makeOfflineTransport(App& app);  // NetClient_Offline.cpp

namespace {
// Can be default-constructed as App state, whereas NetClient needs the App; the client itself is
// built on first use.
struct NetClientSlot {
    std::unique_ptr<NetClient> client;
};
// Seconds between pings, each of which yields a clock sample.
constexpr double kPingInterval = 2.0;
}  // namespace

NetClient& NetClient::of(App& app) {
    auto& slot = app.state<NetClientSlot>();
    if (!slot.client) slot.client = std::make_unique<NetClient>(app);
    return *slot.client;
}

NetClient& NetClient::current() { return of(App::current()); }

// The player with actor -1 stands in for the local player while there is no room, and keeps the
// nickname and properties that go into later joins.
NetClient::NetClient(App& app) : app_(app), callMessage_(msg::Call{}), streamMessage_(msg::Stream{}) {
    outsideLocal_ = std::make_unique<NetPlayer>(*this, -1, true);
    deliverHook_ = app_.addHook(FramePhase::NetworkDeliver, [this] { deliver(); });
    flushHook_ = app_.addHook(FramePhase::NetworkFlush, [this] { flush(); });
}

// Hooks go first, since they capture `this`. Listeners and views may outlive the client, so their
// links back to it are cleared before it is gone.
NetClient::~NetClient() {
    app_.removeHook(deliverHook_);
    app_.removeHook(flushHook_);
    for (NetCallbacks* l : listeners_) l->registeredWith_ = nullptr;
    for (auto& [_, v] : views_) v->registered_ = false;
    if (transport_) {
        // A device that goes away says so, and the room does not wait for its time-out to know.
        if (welcomed_) {
            // Goes straight to the transport, as no further flush will come to empty the outbox.
            std::vector<uint8_t> bye;
            std::string error;
            if (encodeMessage(msg::ClientMessage(msg::Bye{}), bye, error)) transport_->send(std::move(bye), NetChannel::Reliable);
        }
        transport_->close();
    }
}

double NetClient::localNow() const { return app_.time().realtimeSinceStartup; }

double NetClient::Time() const { return localNow() + timeOffset_; }

bool NetClient::IsConnected() const { return transport_ && transportUp_ && welcomed_; }

bool NetClient::IsConnectedAndReady() const {
    return IsConnected() && (state_ == ClientState::ConnectedToMasterServer || state_ == ClientState::JoinedLobby ||
                             state_ == ClientState::Joined);
}

// Falls back to the outside player, so callers such as NickName() can use the result without a
// null check.
NetPlayer* NetClient::LocalPlayer() const {
    if (room_)
        if (NetPlayer* p = room_->GetPlayer(localActor_)) return p;
    return outsideLocal_.get();
}

NetPlayer* NetClient::MasterClient() const { return room_ ? room_->GetPlayer(room_->master_) : nullptr; }

NetPlayer* NetClient::player(int actor) const { return room_ ? room_->GetPlayer(actor) : nullptr; }

std::vector<NetPlayer*> NetClient::PlayerList() const {
    std::vector<NetPlayer*> out;
    if (room_)
        for (auto& [_, p] : room_->players_) out.push_back(p.get());
    return out;
}

std::vector<NetPlayer*> NetClient::PlayerListOthers() const {
    std::vector<NetPlayer*> out;
    if (room_)
        for (auto& [actor, p] : room_->players_)
            if (actor != localActor_) out.push_back(p.get());
    return out;
}

const std::string& NetClient::NickName() const { return LocalPlayer()->nickname_; }

// Both copies are updated so that the name survives leaving the room. Before the connection is up
// nothing needs sending, because Hello will carry the name.
void NetClient::setNickName(std::string_view name) {
    outsideLocal_->nickname_ = std::string(name);
    if (room_)
        if (NetPlayer* me = room_->GetPlayer(localActor_)) me->nickname_ = std::string(name);
    if (welcomed_) queue(msg::SetNickname{std::string(name)});
}

// The lower bound of 1 keeps flush() from dividing by zero when it turns a rate into an interval.
void NetClient::setSendRate(int perSecond) { sendRate_ = std::clamp(perSecond, 1, 1000); }
void NetClient::setSerializationRate(int perSecond) { serializationRate_ = std::clamp(perSecond, 1, 1000); }

// A target belongs to one client at a time: adding it here takes it off its previous client, and
// adding it twice has no effect.
void NetClient::AddCallbackTarget(NetCallbacks* target) {
    if (!target || target->registeredWith_ == this) return;
    if (target->registeredWith_) target->registeredWith_->RemoveCallbackTarget(target);
    listeners_.push_back(target);
    target->registeredWith_ = this;
}

void NetClient::RemoveCallbackTarget(NetCallbacks* target) {
    if (!target) return;
    std::erase(listeners_, target);
    if (target->registeredWith_ == this) target->registeredWith_ = nullptr;
}

// ---- connection ----

bool NetClient::startConnecting(AfterConnect after) {
    // After Disconnect() the state stays Disconnecting until the next delivery, so an immediate
    // reconnect is refused here.
    if (state_ != ClientState::PeerCreated && state_ != ClientState::Disconnected) {
        Log::Warning("Connecting ignored: the client is {}", toString(state_));
        return false;
    }
    // Offline mode takes precedence over a connector that is set.
    if (offline_) transport_ = makeOfflineTransport(app_);
    else if (connector_) transport_ = connector_();
    if (!transport_) {
        Log::Error("Connecting failed: no room service is set up for this client");
        return false;
    }
    address_ = transport_->address();
    // From here on the attempt must start clean: a kick cause, queued message or clock sample left
    // from the previous connection would be applied to the new one.
    state_ = ClientState::ConnectingToMasterServer;
    afterConnect_ = after;
    transportUp_ = false;
    welcomed_ = false;
    kickCause_ = DisconnectCause::None;
    clearOutbox();
    clockSamples_.clear();
    return true;
}

bool NetClient::ConnectUsingSettings() {
    if (offline_) {
        Log::Warning("ConnectUsingSettings ignored: the client is in offline mode");
        return false;
    }
    return startConnecting(AfterConnect::None);
}

bool NetClient::Reconnect() {
    if (offline_) return false;
    return startConnecting(AfterConnect::None);
}

// Only records the intention; the Welcome handler sends the actual join once the service has
// accepted the client.
bool NetClient::ReconnectAndRejoin() {
    if (offline_) return false;
    if (lastRoom_.empty()) {
        Log::Warning("ReconnectAndRejoin ignored: there is no room to return to");
        return false;
    }
    return startConnecting(AfterConnect::Rejoin);
}

void NetClient::Disconnect() {
    if (!transport_) {
        // With no transport there is nothing to close or report, but offline mode may still be set
        // and is ended.
        if (offline_) setOfflineMode(false);
        return;
    }
    // The goodbye must be queued and sent before the transport is closed; sendNow() doesn't wait
    // for the send rate.
    if (welcomed_) queue(msg::Bye{});
    sendNow();
    transport_->close();
    transport_.reset();
    transportUp_ = false;
    welcomed_ = false;
    offline_ = false;
    inLobby_ = false;
    holdForLevel_ = false;
    afterConnect_ = AfterConnect::None;
    // Read before clearRoom(), for the event below that runs after the room is gone.
    bool wasInRoom = room_ != nullptr;
    if (room_) clearRoom(false);
    state_ = ClientState::Disconnecting;
    DisconnectCause cause = app_.quitting() ? DisconnectCause::ApplicationQuit : DisconnectCause::DisconnectByClientLogic;
    // The callbacks come with the next delivery, as every callback does; a new connection may have started by then.
    localEvents_.push_back([this, cause, wasInRoom] {
        // Touches the state only if it is still the one set above, so that an offline connection
        // started in between is not marked as disconnected.
        if (state_ == ClientState::Disconnecting) state_ = ClientState::Disconnected;
        if (wasInRoom) emit([](NetCallbacks& t) { t.OnLeftRoom(); });
        Log::Info("Disconnected from the room service: {}", toString(cause));
        emit([&](NetCallbacks& t) { t.OnDisconnected(cause); });
    });
}

void NetClient::setOfflineMode(bool offline) {
    if (offline == offline_) return;
    if (offline) {
        if (transport_) {
            Log::Error("Offline mode can't be set while connected to the room service; disconnect first");
            return;
        }
        offline_ = true;
        // A preceding Disconnect() may not have been delivered yet, and startConnecting() refuses
        // the Disconnecting state.
        if (state_ == ClientState::Disconnecting) state_ = ClientState::Disconnected;
        startConnecting(AfterConnect::None);
        return;
    }
    // Leaving offline mode drops the local room quietly.
    if (room_) clearRoom(false);
    if (transport_) transport_->close();
    transport_.reset();
    offline_ = false;
    transportUp_ = false;
    welcomed_ = false;
    inLobby_ = false;
    state_ = ClientState::Disconnected;
}

// Used when the connection ends from the other side. It already runs inside delivery, so the
// callbacks are made at once. All state is reset before they run, which lets OnDisconnected start
// a new connection.
void NetClient::connectionLost(DisconnectCause cause) {
    if (transport_) transport_->close();
    transport_.reset();
    transportUp_ = false;
    welcomed_ = false;
    inLobby_ = false;
    holdForLevel_ = false;
    afterConnect_ = AfterConnect::None;
    clearOutbox();
    state_ = ClientState::Disconnected;
    if (room_) clearRoom(true);
    Log::Info("Disconnected from the room service: {}", toString(cause));
    emit([&](NetCallbacks& t) { t.OnDisconnected(cause); });
}

// ---- traffic ----

void NetClient::queue(const msg::ClientMessage& m) {
    if (!transport_) return;
    // Buffers are reused from the front. The count rises only after a successful encoding, so a
    // message that fails leaves its slot to the next one.
    if (outboxUsed_ == outbox_.size()) outbox_.emplace_back();
    std::string error;
    if (!encodeMessage(m, outbox_[outboxUsed_], error)) {
        Log::Error("Message not sent: {}", error);
        return;
    }
    ++outboxUsed_;
}

void NetClient::clearOutbox() {
    outboxUsed_ = 0;
    // A burst (a level's worth of objects) may have grown many buffers; steady frames use a few.
    if (outbox_.size() > 64) outbox_.resize(64);
}

// Empties the outbox in the order queued, with a due ping last. Pings wait for Welcome.
void NetClient::sendNow() {
    if (!transport_) return;
    double now = localNow();
    if (welcomed_ && now >= nextPingAt_) {
        // Stamped as it leaves, so the round trip holds no time spent in the queue.
        nextPingAt_ = now + kPingInterval;
        queue(msg::Ping{now});
    }
    for (size_t i = 0; i < outboxUsed_; ++i) transport_->send(outbox_[i], NetChannel::Reliable);
    clearOutbox();
    transport_->flush();
}

void NetClient::deliver() {
    // A callback that leads back into delivery returns here, so messages are not handled inside
    // one another.
    if (delivering_) return;
    AppScope scope(app_);
    delivering_ = true;
    // Local events come before the transport is polled, so the callbacks of an old connection
    // precede messages of a new one. Each is taken off the queue before it runs, because it may
    // add others; those run in this same loop.
    while (!localEvents_.empty()) {
        auto event = std::move(localEvents_.front());
        localEvents_.pop_front();
        event();
    }
    // Messages after a level load wait until the level is there to receive them.
    if (holdForLevel_ && !app_.scenes().loadPending()) holdForLevel_ = false;
    while (!holdForLevel_ && transport_ && transport_->poll(event_)) handleEvent(event_);
    delivering_ = false;
}

void NetClient::flush() {
    AppScope scope(app_);
    if (!transport_) return;
    double now = localNow();
    // Keeps a steady rhythm but does not catch up after a stall. At 10 per second with `next` at
    // 5.00, a call at 5.02 sets 5.10, while a call at 6.00 sets 6.10 instead of firing for every
    // missed interval. The small tolerance accepts a frame that falls short by rounding.
    auto due = [now](double& next, int rate) {
        if (now + 1e-6 < next) return false;
        double interval = 1.0 / rate;
        next = next + interval > now ? next + interval : now + interval;
        return true;
    };
    // The order of the test matters: outside a room the serialization timer is left alone.
    if (InRoom() && due(nextSerializeAt_, serializationRate_)) serializeViews();
    if (due(nextSendAt_, sendRate_)) sendNow();
    // Whatever this tick produced leaves together.
    if (transport_) transport_->flush();
}

void NetClient::handleEvent(TransportEvent& ev) {
    switch (ev.kind) {
        case TransportEvent::Kind::Connected: {
            transportUp_ = true;
            helloSentAt_ = localNow();
            // Without an id of its own the client keeps the one the service gave it, so that it can rejoin.
            msg::Hello hello{kNetProtocolVersion, AppVersion, AuthUserId.empty() ? userId_ : AuthUserId,
                             outsideLocal_->nickname_};
            queue(hello);
            sendNow();
            return;
        }
        case TransportEvent::Kind::Closed:
            // A kick announced just before the close explains it better than the transport's own
            // cause, so it wins.
            connectionLost(kickCause_ != DisconnectCause::None ? kickCause_ : ev.cause);
            return;
        case TransportEvent::Kind::Message: break;
    }
    std::string error;
    // The state stream, most of what arrives, is read in place.
    if (isStreamEvent(ev.bytes)) {
        if (peekStreamEvent(ev.bytes, streamUpdate_, error)) onStream(streamUpdate_);
        else Log::Warning("Malformed message from the room service dropped: {}", error);
        return;
    }
    msg::ServerMessage* m = incoming_.decode(ev.bytes, error);
    if (!m) {
        Log::Warning("Malformed message from the room service dropped: {}", error);
        return;
    }
    // Stream events were handled above and have no `on` overload to call here, hence the
    // compile-time exclusion.
    std::visit(
        [&](auto& x) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(x)>, msg::StreamEvent>) on(x);
        },
        *m);
}

void NetClient::on(msg::Welcome& m) {
    welcomed_ = true;
    userId_ = m.userId;
    outsideLocal_->userId_ = m.userId;
    region_ = m.region;
    double now = localNow();
    double rtt = now - helloSentAt_;
    // Assumes that the reply took half the round trip. With Hello sent at 10.0, Welcome read at
    // 10.2 and a server time of 500.0, the offset is 489.9, and Time() gives 500.1 at that moment.
    timeOffset_ = m.serverTime + rtt / 2 - now;
    clockSamples_.add({rtt, timeOffset_});
    // The first ping comes after half an interval, to get a second clock sample early.
    nextPingAt_ = now + kPingInterval / 2;
    // A rejoin goes directly to Joining, so listeners get no OnConnectedToMaster on this path.
    if (afterConnect_ == AfterConnect::Rejoin) {
        afterConnect_ = AfterConnect::None;
        state_ = ClientState::Joining;
        queue(msg::JoinRoom{lastRoom_, true, outsideLocal_->props_, outsideLocal_->nickname_});
        return;
    }
    state_ = ClientState::ConnectedToMasterServer;
    emit([](NetCallbacks& t) { t.OnConnectedToMaster(); });
}

// The offset is taken from the quickest of the kept samples, not the newest: the shorter the round
// trip, the less an uneven split between the two directions can distort it. A negative round trip
// is discarded.
void NetClient::on(msg::Pong& m) {
    double now = localNow();
    double rtt = now - m.clientTime;
    if (rtt < 0) return;
    clockSamples_.add({rtt, m.serverTime + rtt / 2 - now});
    timeOffset_ = clockSamples_.quickest().offset;
}

// Fills the ring first; once full, each new sample replaces the oldest and `first` moves on to the
// next oldest.
void NetClient::ClockSamples::add(ClockSample s) {
    if (count < ring.size()) {
        ring[(first + count++) % ring.size()] = s;
        return;
    }
    ring[first] = s;
    first = (first + 1) % ring.size();
}

// Needs at least one sample, which the Pong handler ensures by adding its own first. Among equal
// round trips the oldest wins.
const NetClient::ClockSample& NetClient::ClockSamples::quickest() const {
    const ClockSample* best = &ring[first];
    for (size_t i = 1; i < count; ++i) {
        const ClockSample& s = ring[(first + i) % ring.size()];
        if (s.rtt < best->rtt) best = &s;
    }
    return *best;
}

// Only remembered; the state changes when the transport reports the close.
void NetClient::on(msg::Kicked& m) { kickCause_ = m.cause; }

void NetClient::on(msg::JoinedLobby&) {
    inLobby_ = true;
    // Other states, such as a join already under way, are not overwritten by a late lobby reply.
    if (state_ == ClientState::JoiningLobby || state_ == ClientState::ConnectedToMasterServer)
        state_ = ClientState::JoinedLobby;
    emit([](NetCallbacks& t) { t.OnJoinedLobby(); });
}

void NetClient::on(msg::LeftLobby&) {
    inLobby_ = false;
    if (state_ == ClientState::JoinedLobby) state_ = ClientState::ConnectedToMasterServer;
    emit([](NetCallbacks& t) { t.OnLeftLobby(); });
}

void NetClient::on(msg::RoomList& m) {
    // Drops a list that arrives after the lobby was left.
    if (!inLobby_) return;
    emit([&](NetCallbacks& t) { t.OnRoomListUpdate(m.rooms); });
}

void NetClient::on(msg::OpFailed& m) {
    if (m.op == msg::Op::CreateRoom || m.op == msg::Op::JoinRoom) {
        // The state is restored before the callback, so a listener sees the client idle again and
        // not still joining.
        if (state_ == ClientState::Joining) restoreIdleState();
        if (m.op == msg::Op::CreateRoom) emit([&](NetCallbacks& t) { t.OnCreateRoomFailed(m.code, m.message); });
        else emit([&](NetCallbacks& t) { t.OnJoinRoomFailed(m.code, m.message); });
        return;
    }
    Log::Warning("The room service refused: {}", m.message);
}

// The lobby flag outlasts a join attempt, which makes it possible to tell which idle state to
// return to.
void NetClient::restoreIdleState() {
    state_ = inLobby_ ? ClientState::JoinedLobby : ClientState::ConnectedToMasterServer;
}

}  // namespace bw
