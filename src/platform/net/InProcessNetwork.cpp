#include "platform/net/InProcessNetwork.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/engine/App.hpp"
#include "platform/net/NetClient.hpp"

namespace bw {

namespace {
constexpr double kEpsilon = 1e-9;
}

struct InProcessNetwork::Impl final : RoomCoreHost {
    struct Incoming {
        double due;
        TransportEvent event;
    };
    struct Link {
        PeerId id = 0;
        const void* key = nullptr;
        std::string name;
        bool roomSide = true;   // the room still has the peer
        bool clientSide = true; // the client still holds the transport
        bool silent = false;
        double silentSince = 0;
        DisconnectCause silentCause = DisconnectCause::ClientTimeout;
        double lastUp = 0, lastDown = 0;  // keep each direction in order when the latency changes
        std::deque<Incoming> inbox;
    };
    struct Outgoing {
        PeerId peer;
        std::vector<uint8_t> bytes;
    };

    explicit Impl(Settings s) : settings(std::move(s)), core(clock, *this, settings.core) {}

    Settings settings;
    ManualClock clock;
    RoomCore core;
    std::map<PeerId, Link> links;
    std::map<std::pair<double, uint64_t>, Outgoing> toRoom;
    std::unordered_map<const void*, double> latencyOf;
    uint64_t seq = 0;
    PeerId nextPeer = 1;
    bool refusing = false;
    std::unordered_map<const void*, double> offUntil;  // clients cut off the network until then
    DisconnectCause refuseCause = DisconnectCause::ExceptionOnConnect;

    double latency(const Link& l) const {
        auto it = latencyOf.find(l.key);
        return it != latencyOf.end() ? it->second : settings.latency;
    }

    Link* link(PeerId id) {
        auto it = links.find(id);
        return it == links.end() ? nullptr : &it->second;
    }

    Link* liveLinkOf(const void* key) {
        for (auto& [id, l] : links)
            if (l.key == key && l.roomSide && l.clientSide) return &l;
        return nullptr;
    }

    void deliverToClient(Link& l, TransportEvent ev, double due) {
        due = std::max(due, l.lastDown);
        l.lastDown = due;
        l.inbox.push_back({due, std::move(ev)});
    }

    // RoomCoreHost
    void sendToPeer(PeerId peer, std::vector<uint8_t> bytes, NetChannel) override {
        Link* l = link(peer);
        if (!l || !l->roomSide || l->silent || !l->clientSide) return;
        TransportEvent ev;
        ev.kind = TransportEvent::Kind::Message;
        ev.bytes = std::move(bytes);
        deliverToClient(*l, std::move(ev), clock.now() + latency(*l));
    }

    void closePeer(PeerId peer) override {
        Link* l = link(peer);
        if (!l || !l->roomSide) return;
        l->roomSide = false;
        if (l->clientSide && !l->silent) {
            TransportEvent ev;
            ev.kind = TransportEvent::Kind::Closed;
            ev.cause = DisconnectCause::DisconnectByServerLogic;
            deliverToClient(*l, std::move(ev), clock.now() + latency(*l));
        }
    }

    PeerId open(const void* key, std::string name) {
        PeerId id = nextPeer++;
        Link& l = links[id];
        l.id = id;
        l.key = key;
        l.name = std::move(name);
        double now = clock.now();
        TransportEvent ev;
        auto off = offUntil.find(key);
        bool cut = off != offUntil.end() && now < off->second;
        if (refusing || cut) {
            l.roomSide = false;
            ev.kind = TransportEvent::Kind::Closed;
            ev.cause = cut ? DisconnectCause::ExceptionOnConnect : refuseCause;
            deliverToClient(l, std::move(ev), now);
            return id;
        }
        core.peerConnected(id);
        if (!l.roomSide) return id;  // the room refused it and queued the reason
        ev.kind = TransportEvent::Kind::Connected;
        deliverToClient(l, std::move(ev), now + 2 * latency(l));
        return id;
    }

    void sendFromClient(PeerId id, std::vector<uint8_t> bytes) {
        Link* l = link(id);
        if (!l || !l->roomSide || l->silent) return;
        double due = std::max(clock.now() + latency(*l), l->lastUp);
        l->lastUp = due;
        toRoom.emplace(std::make_pair(due, seq++), Outgoing{id, std::move(bytes)});
    }

    void closeFromClient(PeerId id) {
        Link* l = link(id);
        if (!l || !l->clientSide) return;
        l->clientSide = false;
        l->inbox.clear();
        // Whatever the client sent before closing still arrives; the loss is noticed after it.
        if (l->roomSide && !l->silent) {
            double due = std::max(clock.now() + latency(*l), l->lastUp);
            l->lastUp = due;
            toRoom.emplace(std::make_pair(due, seq++), Outgoing{id, {}});
        } else if (l->roomSide) {
            l->roomSide = false;
            core.peerLost(id);
        }
    }

    void pump() {
        double now = clock.now();
        while (!toRoom.empty() && toRoom.begin()->first.first <= now + kEpsilon) {
            auto node = toRoom.extract(toRoom.begin());
            Outgoing& out = node.mapped();
            Link* l = link(out.peer);
            if (!l || !l->roomSide) continue;
            if (out.bytes.empty()) {  // the client closed its end
                l->roomSide = false;
                core.peerLost(out.peer);
                continue;
            }
            core.peerMessage(out.peer, out.bytes);
        }
        for (auto& [id, l] : links) {
            if (!l.silent || !l.roomSide || now + kEpsilon < l.silentSince + settings.timeoutSeconds) continue;
            l.roomSide = false;
            if (l.clientSide) {
                TransportEvent ev;
                ev.kind = TransportEvent::Kind::Closed;
                ev.cause = l.silentCause;
                l.inbox.push_back({now, std::move(ev)});
            }
            core.peerLost(id);
        }
        core.tick();
        // Links both sides have let go of, with nothing left to read, are forgotten.
        std::erase_if(links, [](const auto& kv) { return !kv.second.roomSide && !kv.second.clientSide; });
    }

    bool poll(PeerId id, TransportEvent& out) {
        pump();
        Link* l = link(id);
        if (!l || !l->clientSide || l->inbox.empty()) return false;
        if (l->inbox.front().due > clock.now() + kEpsilon) return false;
        out = std::move(l->inbox.front().event);
        l->inbox.pop_front();
        return true;
    }
};

namespace {
class InProcessTransport final : public NetTransport {
public:
    InProcessTransport(std::shared_ptr<InProcessNetwork::Impl> net, PeerId id) : net_(std::move(net)), id_(id) {}
    ~InProcessTransport() override { close(); }
    void send(std::vector<uint8_t> bytes, NetChannel) override {
        if (net_ && !bytes.empty()) net_->sendFromClient(id_, std::move(bytes));
    }
    bool poll(TransportEvent& out) override { return net_ && net_->poll(id_, out); }
    void close() override {
        if (net_) net_->closeFromClient(id_);
        net_.reset();
    }
    std::string address() const override { return fmt::format("inproc:{}", id_); }

private:
    std::shared_ptr<InProcessNetwork::Impl> net_;
    PeerId id_;
};
}  // namespace

InProcessNetwork::InProcessNetwork(Settings settings) : impl_(std::make_shared<Impl>(std::move(settings))) {}
InProcessNetwork::InProcessNetwork() : InProcessNetwork(Settings{}) {}
InProcessNetwork::~InProcessNetwork() = default;

void InProcessNetwork::attach(App& app) {
    std::weak_ptr<Impl> weak = impl_;
    const void* key = &app;
    std::string name = app.name();
    NetClient::of(app).setConnector([weak, key, name]() -> std::unique_ptr<NetTransport> {
        auto net = weak.lock();
        if (!net) return nullptr;
        PeerId id = net->open(key, name);
        return std::make_unique<InProcessTransport>(net, id);
    });
}

std::unique_ptr<NetTransport> InProcessNetwork::connect(const void* clientKey, std::string name) {
    PeerId id = impl_->open(clientKey, std::move(name));
    return std::make_unique<InProcessTransport>(impl_, id);
}

void InProcessNetwork::advance(double seconds) {
    impl_->clock.advance(std::max(0.0, seconds));
    impl_->pump();
}

double InProcessNetwork::now() const { return impl_->clock.now(); }
void InProcessNetwork::pump() { impl_->pump(); }
void InProcessNetwork::setLatency(double s) { impl_->settings.latency = std::max(0.0, s); }
void InProcessNetwork::setLatency(const App& app, double s) { impl_->latencyOf[&app] = std::max(0.0, s); }
void InProcessNetwork::setTimeout(double s) { impl_->settings.timeoutSeconds = std::max(0.0, s); }

void InProcessNetwork::dropClient(const App& app) {
    if (Impl::Link* l = impl_->liveLinkOf(&app)) impl_->core.kick(l->id, DisconnectCause::DisconnectByServerLogic);
}

void InProcessNetwork::cutOff(const App& app, double seconds) {
    impl_->offUntil[&app] = impl_->clock.now() + std::max(0.0, seconds);
    dropClient(app);
}

void InProcessNetwork::timeOutClient(const App& app, DisconnectCause cause) {
    Impl::Link* l = impl_->liveLinkOf(&app);
    if (!l || l->silent) return;
    l->silent = true;
    l->silentSince = impl_->clock.now();
    l->silentCause = cause;
    l->inbox.clear();
}

void InProcessNetwork::refuseConnections(bool refuse, DisconnectCause cause) {
    impl_->refusing = refuse;
    impl_->refuseCause = cause;
}

RoomCore& InProcessNetwork::core() { return impl_->core; }

size_t InProcessNetwork::inFlight() const {
    size_t n = impl_->toRoom.size();
    for (auto& [_, l] : impl_->links) n += l.inbox.size();
    return n;
}

}  // namespace bw
