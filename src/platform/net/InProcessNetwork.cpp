#include "platform/net/InProcessNetwork.hpp"

#include <algorithm>
#include <map>
#include <span>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/engine/App.hpp"
#include "platform/engine/Log.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/RoomRelay.hpp"

namespace bw {

namespace {
constexpr double kEpsilon = 1e-9;

// A first-in first-out queue whose slots are kept when taken: a slot's byte buffer serves the next entry, so
// steady traffic allocates nothing.
template <class T>
class SlotQueue {
public:
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    T& front() { return slots_[head_]; }
    T& back() { return at(size_ - 1); }
    T& at(size_t i) { return slots_[(head_ + i) % slots_.size()]; }
    // A slot at the back, holding whatever its last entry left there.
    T& push() {
        if (size_ == slots_.size()) grow();
        ++size_;
        return back();
    }
    void pop() {
        head_ = (head_ + 1) % slots_.size();
        --size_;
    }
    void clear() { head_ = size_ = 0; }

private:
    void grow() {
        std::rotate(slots_.begin(), slots_.begin() + static_cast<ptrdiff_t>(head_), slots_.end());
        head_ = 0;
        slots_.resize(std::max<size_t>(4, slots_.size() * 2));
    }
    std::vector<T> slots_;
    size_t head_ = 0;
    size_t size_ = 0;
};
}  // namespace

struct InProcessNetwork::Impl final : DatagramSink {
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
        double lastUp = 0, lastDown = 0;
        uint64_t lastFlush = 0;  // keep each direction in order when the latency changes
        SlotQueue<Incoming> inbox;
    };
    struct Outgoing {
        double due = 0;
        PeerId peer = 0;
        std::vector<uint8_t> bytes;  // empty: the client closed its end
    };

    explicit Impl(Settings s) : settings(std::move(s)), relay(clock, *this, settings.core, settings.relay), core(relay.core()) {}

    Settings settings;
    ManualClock clock;
    RoomRelay relay;
    RoomCore& core;
    std::map<PeerId, Link> links;
    SlotQueue<Outgoing> toRoom;  // by due time, in sending order within the same time
    std::vector<uint8_t> arriving;  // the datagram the room is handling
    std::unordered_map<const void*, double> latencyOf;
    double nextFlush = 0;
    uint64_t flushes = 0;
    // Clients poll once per message, and each poll pumps. A pump at the time of the last one, with nothing
    // entered, closed or changed through this network since, would find nothing to do: it is skipped.
    bool settled = false;
    double settledAt = 0;
    void touch() { settled = false; }
    void flush() {
        ++flushes;
        relay.flush();
    }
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

    // The next event for the client, its bytes empty.
    static TransportEvent& queueFor(Link& l, TransportEvent::Kind kind, double due,
                                    DisconnectCause cause = DisconnectCause::None) {
        Incoming& in = l.inbox.push();
        in.due = due;
        in.event.kind = kind;
        in.event.cause = cause;
        in.event.bytes.clear();
        // Buffers trade places with the callers' as they are read: each one that comes round takes room for a
        // whole datagram once, so a rare large one later does not grow it.
        in.event.bytes.reserve(kDatagramBudget + 1);
        return in.event;
    }

    TransportEvent& deliverToClient(Link& l, TransportEvent::Kind kind, double due,
                                    DisconnectCause cause = DisconnectCause::None) {
        due = std::max(due, l.lastDown);
        l.lastDown = due;
        return queueFor(l, kind, due, cause);
    }

    void sendToRoom(Link& l, std::span<const uint8_t> bytes) {
        double due = std::max(clock.now() + latency(l), l.lastUp);
        l.lastUp = due;
        Outgoing& out = toRoom.push();
        out.due = due;
        out.peer = l.id;
        out.bytes.assign(bytes.begin(), bytes.end());
        // A link of a shorter latency may be due before what others sent earlier.
        for (size_t i = toRoom.size() - 1; i > 0 && toRoom.at(i - 1).due > due; --i) std::swap(toRoom.at(i - 1), toRoom.at(i));
    }

    // DatagramSink
    void sendDatagram(PeerId peer, std::span<const uint8_t> bytes, NetChannel) override {
        Link* l = link(peer);
        if (!l || !l->roomSide || l->silent || !l->clientSide) return;
        // A tick's calls and stream share one UDP datagram over ENet; here they share one datagram too.
        if (l->lastFlush == flushes && !l->inbox.empty() && l->inbox.back().event.kind == TransportEvent::Kind::Message &&
            l->inbox.back().event.bytes.size() + bytes.size() <= kDatagramBudget + 1) {
            auto& merged = l->inbox.back().event.bytes;
            merged.insert(merged.end(), bytes.begin() + 1, bytes.end());
            return;
        }
        l->lastFlush = flushes;
        deliverToClient(*l, TransportEvent::Kind::Message, clock.now() + latency(*l)).bytes.assign(bytes.begin(), bytes.end());
    }

    void closeConnection(PeerId peer) override {
        Link* l = link(peer);
        if (!l || !l->roomSide) return;
        l->roomSide = false;
        if (l->clientSide && !l->silent)
            deliverToClient(*l, TransportEvent::Kind::Closed, clock.now() + latency(*l),
                            DisconnectCause::DisconnectByServerLogic);
    }

    PeerId open(const void* key, std::string name) {
        touch();
        PeerId id = nextPeer++;
        Link& l = links[id];
        l.id = id;
        l.key = key;
        l.name = std::move(name);
        double now = clock.now();
        auto off = offUntil.find(key);
        bool cut = off != offUntil.end() && now < off->second;
        if (refusing || cut) {
            l.roomSide = false;
            deliverToClient(l, TransportEvent::Kind::Closed, now, cut ? DisconnectCause::ExceptionOnConnect : refuseCause);
            return id;
        }
        relay.connected(id);
        flush();
        if (!l.roomSide) return id;  // the room refused it and queued the reason
        deliverToClient(l, TransportEvent::Kind::Connected, now + 2 * latency(l));
        return id;
    }

    void sendFromClient(PeerId id, std::span<const uint8_t> bytes) {
        Link* l = link(id);
        if (!l || !l->roomSide || l->silent || bytes.empty()) return;
        touch();
        sendToRoom(*l, bytes);
    }

    void closeFromClient(PeerId id) {
        Link* l = link(id);
        if (!l || !l->clientSide) return;
        touch();
        l->clientSide = false;
        l->inbox.clear();
        // Whatever the client sent before closing still arrives; the loss is noticed after it.
        if (l->roomSide && !l->silent) {
            sendToRoom(*l, {});
        } else if (l->roomSide) {
            l->roomSide = false;
            relay.lost(id);
        }
    }

    void pump() {
        double now = clock.now();
        if (settled && now == settledAt) return;
        while (!toRoom.empty() && toRoom.front().due <= now + kEpsilon) {
            // Taken off the queue before the room sees it; the slot keeps this buffer's predecessor.
            PeerId peer = toRoom.front().peer;
            arriving.swap(toRoom.front().bytes);
            toRoom.pop();
            Link* l = link(peer);
            if (!l || !l->roomSide) continue;
            if (arriving.empty()) {  // the client closed its end
                l->roomSide = false;
                relay.lost(peer);
                continue;
            }
            relay.datagram(peer, arriving);
        }
        for (auto& [id, l] : links) {
            if (!l.silent || !l.roomSide || now + kEpsilon < l.silentSince + settings.timeoutSeconds) continue;
            l.roomSide = false;
            if (l.clientSide) queueFor(l, TransportEvent::Kind::Closed, now, l.silentCause);
            relay.lost(id);
        }
        relay.tick();
        if (settings.roomTickRate <= 0 || now + kEpsilon >= nextFlush) {
            flush();
            if (settings.roomTickRate > 0) nextFlush = std::max(nextFlush + 1 / settings.roomTickRate, now);
        }
        // Links both sides have let go of, with nothing left to read, are forgotten.
        std::erase_if(links, [](const auto& kv) { return !kv.second.roomSide && !kv.second.clientSide; });
        // A room ticking at its own rate that fell behind flushes again at once.
        settled = settings.roomTickRate <= 0 || now + kEpsilon < nextFlush;
        settledAt = now;
    }

    bool poll(PeerId id, TransportEvent& out) {
        pump();
        Link* l = link(id);
        if (!l || !l->clientSide || l->inbox.empty()) return false;
        TransportEvent& next = l->inbox.front().event;
        if (l->inbox.front().due > clock.now() + kEpsilon) return false;
        out.kind = next.kind;
        out.cause = next.cause;
        out.bytes.swap(next.bytes);  // the caller's old buffer serves a later datagram
        l->inbox.pop();
        return true;
    }
};

namespace {
// A client's end: what it sends in a tick leaves as one datagram at flush(); a raw connection (a caller that
// speaks the wire format itself) sends each message as its own datagram.
class InProcessTransport final : public NetTransport {
public:
    InProcessTransport(std::shared_ptr<InProcessNetwork::Impl> net, PeerId id, bool raw)
        : net_(std::move(net)), id_(id), raw_(raw) {}
    ~InProcessTransport() override { close(); }
    void send(std::span<const uint8_t> bytes, NetChannel) override {
        if (!net_ || bytes.empty()) return;
        pending_.add(bytes);
        if (raw_) flush();
    }
    void flush() override {
        if (!net_ || pending_.empty()) return;
        traffic_.messagesOut += pending_.messageCount();
        for (auto& d : pending_.datagrams()) {
            traffic_.datagramsOut++;
            traffic_.bytesOut += d.size();
            net_->sendFromClient(id_, d);
        }
        pending_.clear();
    }
    bool poll(TransportEvent& out) override {
        if (!net_) return false;
        if (nextPart_ == parts_.size()) {
            if (!net_->poll(id_, datagram_)) return false;
            parts_.clear();
            nextPart_ = 0;
            if (datagram_.kind != TransportEvent::Kind::Message) {
                out.kind = datagram_.kind;
                out.cause = datagram_.cause;
                out.bytes.clear();
                return true;
            }
            traffic_.datagramsIn++;
            traffic_.bytesIn += datagram_.bytes.size();
            std::string error;
            if (!unpackDatagram(datagram_.bytes, parts_, error)) {
                // The room only sends batches; anything else is a fault in this process, not input to trust.
                Log::Error("Datagram from the in-process room dropped: {}", error);
                return false;
            }
            traffic_.messagesIn += parts_.size();
        }
        auto part = parts_[nextPart_++];
        out.kind = TransportEvent::Kind::Message;
        out.cause = DisconnectCause::None;
        out.bytes.assign(part.begin(), part.end());
        return true;
    }
    void close() override {
        if (net_) net_->closeFromClient(id_);
        net_.reset();
        parts_.clear();
        nextPart_ = 0;
    }
    std::string address() const override { return fmt::format("inproc:{}", id_); }
    NetTraffic traffic() const override { return traffic_; }

private:
    std::shared_ptr<InProcessNetwork::Impl> net_;
    PeerId id_;
    bool raw_;
    DatagramPacker pending_;
    TransportEvent datagram_;                    // the last datagram, which parts_ point into
    std::vector<std::span<const uint8_t>> parts_;  // its messages, from nextPart_ on still to deliver
    size_t nextPart_ = 0;
    NetTraffic traffic_;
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
        return std::make_unique<InProcessTransport>(net, id, false);
    });
}

std::unique_ptr<NetTransport> InProcessNetwork::connect(const void* clientKey, std::string name) {
    PeerId id = impl_->open(clientKey, std::move(name));
    return std::make_unique<InProcessTransport>(impl_, id, true);
}

void InProcessNetwork::advance(double seconds) {
    impl_->clock.advance(std::max(0.0, seconds));
    impl_->pump();
}

double InProcessNetwork::now() const { return impl_->clock.now(); }
void InProcessNetwork::pump() { impl_->pump(); }
void InProcessNetwork::setLatency(double s) {
    impl_->touch();
    impl_->settings.latency = std::max(0.0, s);
}
void InProcessNetwork::setLatency(const App& app, double s) {
    impl_->touch();
    impl_->latencyOf[&app] = std::max(0.0, s);
}
void InProcessNetwork::setRoomTickRate(double r) {
    impl_->touch();
    impl_->settings.roomTickRate = std::max(0.0, r);
}
void InProcessNetwork::setTimeout(double s) {
    impl_->touch();
    impl_->settings.timeoutSeconds = std::max(0.0, s);
}

void InProcessNetwork::dropClient(const App& app) {
    impl_->touch();
    if (Impl::Link* l = impl_->liveLinkOf(&app)) {
        impl_->core.kick(l->id, DisconnectCause::DisconnectByServerLogic);
        impl_->flush();
    }
}

void InProcessNetwork::cutOff(const App& app, double seconds) {
    impl_->touch();
    impl_->offUntil[&app] = impl_->clock.now() + std::max(0.0, seconds);
    dropClient(app);
}

void InProcessNetwork::timeOutClient(const App& app, DisconnectCause cause) {
    impl_->touch();
    Impl::Link* l = impl_->liveLinkOf(&app);
    if (!l || l->silent) return;
    l->silent = true;
    l->silentSince = impl_->clock.now();
    l->silentCause = cause;
    l->inbox.clear();
}

void InProcessNetwork::refuseConnections(bool refuse, DisconnectCause cause) {
    impl_->touch();
    impl_->refusing = refuse;
    impl_->refuseCause = cause;
}

// Whoever holds the room may change it.
RoomCore& InProcessNetwork::core() {
    impl_->touch();
    return impl_->core;
}
RoomRelay& InProcessNetwork::relay() {
    impl_->touch();
    return impl_->relay;
}

size_t InProcessNetwork::inFlight() const {
    size_t n = impl_->toRoom.size();
    for (auto& [_, l] : impl_->links) n += l.inbox.size();
    return n;
}

}  // namespace bw
