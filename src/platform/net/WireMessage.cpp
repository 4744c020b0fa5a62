/*
 * Turns messages into bytes and back. A message is one type byte followed by its fields in a fixed
 * order, with no names or total length. encodeVariant and decodeVariant handle the type byte, then
 * visit the variant and give the matching io overload an Enc or a Dec, which writes or reads each
 * field. The type byte is the side's first type plus the variant index, so the order of the
 * alternatives is part of the format. The functions that peek at or rewrite streams and calls work
 * on raw bytes and repeat those layouts, so they must change together with the io lists.
 */
#include "platform/net/WireMessage.hpp"

#include <fmt/format.h>

#include "platform/net/WireReader.hpp"
#include "platform/net/WireWriter.hpp"

namespace bw {

namespace {

using namespace msg;

// One field list per message serves both directions: Enc writes each field, Dec reads it back.
struct Enc {
    WireWriter& w;
    void operator()(const bool& v) { w.boolean(v); }
    void operator()(const uint8_t& v) { w.u8(v); }
    void operator()(const uint16_t& v) { w.u16(v); }
    void operator()(const int16_t& v) { w.i16(v); }
    void operator()(const int32_t& v) { w.i32(v); }
    void operator()(const uint32_t& v) { w.u32(v); }
    void operator()(const float& v) { w.f32(v); }
    void operator()(const double& v) { w.f64(v); }
    void operator()(const Vector3& v) { w.vec3(v); }
    void operator()(const std::string& v) { w.string(v); }
    void operator()(const std::vector<std::string>& v) { w.stringList(v); }
    void operator()(const std::vector<WireValue>& v) { w.values(v); }
    void operator()(const PropertyTable& v) { w.table(v); }
    void operator()(const RpcTarget& v) { w.u8(static_cast<uint8_t>(v)); }
    void operator()(const DisconnectCause& v) { w.u8(static_cast<uint8_t>(v)); }
    void operator()(const Op& v) { w.u8(static_cast<uint8_t>(v)); }
    template <class T>
    void list(const std::vector<T>& v) {
        // The count travels as a u16, so a longer list is refused here rather than cut short by
        // the cast below.
        if (v.size() > kMaxWireLength) {
            w.fail(fmt::format("list of {} entries is longer than {}", v.size(), kMaxWireLength));
            return;
        }
        w.u16(static_cast<uint16_t>(v.size()));
        // io takes a mutable reference because Dec shares it; Enc only reads through it. The io
        // overloads come later in the file and are found through Enc's namespace when this
        // template is instantiated.
        for (auto& e : v) io(*this, const_cast<T&>(e));
    }
    // StreamChunk has no io overload, so its list is written here: a count, then a view id and a
    // length-prefixed block per entry. peekStreamOf reads the same layout by hand.
    void operator()(const std::vector<StreamChunk>& v) {
        if (v.size() > kMaxWireLength) {
            w.fail("too many stream entries");
            return;
        }
        w.u16(static_cast<uint16_t>(v.size()));
        for (auto& c : v) {
            w.i32(c.viewId);
            w.bytes(c.data);
        }
    }
};

// Must consume exactly what Enc writes for the same field type. The io functions check nothing
// between fields: the reader keeps the first failure and decodeVariant asks for it once, at the
// end. The mutable references bind only to the exact type, so a field type without an overload
// does not compile.
struct Dec {
    WireReader& r;
    void operator()(bool& v) { v = r.boolean(); }
    void operator()(uint8_t& v) { v = r.u8(); }
    void operator()(uint16_t& v) { v = r.u16(); }
    void operator()(int16_t& v) { v = r.i16(); }
    void operator()(int32_t& v) { v = r.i32(); }
    void operator()(uint32_t& v) { v = r.u32(); }
    void operator()(float& v) { v = r.f32(); }
    void operator()(double& v) { v = r.f64(); }
    void operator()(Vector3& v) { v = r.vec3(); }
    // Strings and value lists are read into what the field already holds, which keeps their
    // buffers; string lists and tables are built anew and assigned.
    void operator()(std::string& v) { r.string(v); }
    void operator()(std::vector<std::string>& v) { v = r.stringList(); }
    void operator()(std::vector<WireValue>& v) { r.values(v); }
    void operator()(PropertyTable& v) { v = r.table(); }
    // Accepts the bytes from first to first + count - 1. A byte outside that range is still stored
    // in v, but the reader has failed by then, so the message as a whole is refused.
    template <class E>
    void enumValue(E& v, uint8_t first, uint8_t count, const char* what) {
        uint8_t b = r.u8();
        if (r.ok() && (b < first || b >= first + count)) r.fail(fmt::format("bad {} {}", what, b));
        v = static_cast<E>(b);
    }
    void operator()(RpcTarget& v) { enumValue(v, 0, 3, "call target"); }
    void operator()(DisconnectCause& v) { enumValue(v, 0, kDisconnectCauseCount, "disconnect cause"); }
    // Other's value serves as the count because the operations start at 1, have no gaps and end
    // with Other: 1 to 11 pass, 0 and 12 fail. A new operation has to go before Other.
    void operator()(Op& v) { enumValue(v, 1, static_cast<uint8_t>(Op::Other), "operation"); }
    template <class T>
    void list(std::vector<T>& v) {
        size_t n = r.u16();
        // Every entry takes at least one byte: a count the rest cannot hold is refused before allocating.
        if (r.ok() && n > r.remaining()) {
            r.fail(fmt::format("truncated: list of {} entries with {} bytes left", n, r.remaining()));
            return;
        }
        // Entries that were there before keep their buffers, and io then overwrites their fields
        // one by one.
        v.resize(n);
        for (auto& e : v) {
            if (!r.ok()) break;
            io(*this, e);
        }
    }
    void operator()(std::vector<StreamChunk>& v) {
        size_t n = r.u16();
        // An entry takes at least 6 bytes: 4 for the view id and 2 for the length of its data. Ten
        // entries with 59 bytes left are refused before anything is resized.
        if (r.ok() && n * 6 > r.remaining()) {
            r.fail(fmt::format("truncated: {} stream entries with {} bytes left", n, r.remaining()));
            return;
        }
        v.resize(n);
        for (auto& c : v) {
            c.viewId = r.i32();
            r.bytes(c.data);
            // The entries after a failed one keep old or default contents, which is harmless only
            // because decoding then returns false.
            if (!r.ok()) break;
        }
    }
};

// The order of the f calls is the order on the wire, here and in every io below. Adding, removing
// or moving a field changes the format for both directions at once, and a peer built with the old
// list can no longer read it.
template <class F> void io(F& f, RoomOptions& o) {
    f(o.MaxPlayers); f(o.IsVisible); f(o.IsOpen); f(o.PlayerTtl); f(o.EmptyRoomTtl); f(o.CleanupCacheOnLeave);
    f(o.PublishUserId); f(o.CustomRoomProperties); f(o.CustomRoomPropertiesForLobby);
}
template <class F> void io(F& f, RoomInfo& o) {
    f(o.Name); f(o.PlayerCount); f(o.MaxPlayers); f(o.IsOpen); f(o.IsVisible); f(o.RemovedFromList);
    f(o.CustomProperties);
}
// Serves both the player list in JoinedRoom and the single player in PlayerJoined, so a change
// here alters both messages.
template <class F> void io(F& f, PlayerInfo& m) { f(m.actor); f(m.nickname); f(m.userId); f(m.inactive); f(m.props); }
// All the fields travel whatever the mask says; the mask only tells the receiver which of them
// count.
template <class F> void io(F& f, RoomFlags& m) {
    f(m.mask); f(m.isOpen); f(m.isVisible); f(m.maxPlayers); f(m.playerTtl); f(m.emptyRoomTtl);
}

template <class F> void io(F& f, Hello& m) { f(m.protocol); f(m.appVersion); f(m.userId); f(m.nickname); }
template <class F> void io(F& f, Ping& m) { f(m.clientTime); }
// A message without fields is its type byte alone; decodeVariant refuses it if more bytes follow.
template <class F> void io(F&, JoinLobby&) {}
template <class F> void io(F&, LeaveLobby&) {}
template <class F> void io(F& f, CreateRoom& m) {
    f(m.name); io(f, m.options); f(m.expectedUsers); f(m.playerProps); f(m.nickname);
}
template <class F> void io(F& f, JoinRoom& m) { f(m.name); f(m.rejoin); f(m.playerProps); f(m.nickname); }
template <class F> void io(F& f, LeaveRoom& m) { f(m.becomeInactive); }
template <class F> void io(F& f, SetRoomProps& m) { f(m.props); }
template <class F> void io(F& f, SetPlayerProps& m) { f(m.actor); f(m.props); }
template <class F> void io(F& f, SetRoomOptions& m) { io(f, m.flags); }
template <class F> void io(F& f, SetNickname& m) { f(m.nickname); }
template <class F> void io(F& f, SetMaster& m) { f(m.actor); }
template <class F> void io(F& f, Instantiate& m) {
    f(m.viewId); f(m.prefab); f(m.position); f(m.rotation); f(m.roomObject); f(m.sentTime);
}
template <class F> void io(F& f, Destroy& m) { f(m.viewId); }
// callEventBytes relies on this order: it swaps the one-byte target for the sender and copies what
// lies before and after it unchanged.
template <class F> void io(F& f, Call& m) { f(m.viewId); f(m.name); f(m.target); f(m.sentTime); f(m.args); }
template <class F> void io(F& f, RemoveStoredCalls& m) { f(m.viewId); f(m.name); }
template <class F> void io(F&, RemoveAllStoredCalls&) {}
// These fields must stay the tail of StreamEvent, in this order, since streamEventBytes copies
// them across as raw bytes.
template <class F> void io(F& f, Stream& m) { f(m.seq); f(m.sentTime); f(m.chunks); }
template <class F> void io(F& f, LoadLevel& m) { f(m.scene); }
template <class F> void io(F&, Bye&) {}

template <class F> void io(F& f, Welcome& m) { f(m.userId); f(m.serverTime); f(m.region); }
template <class F> void io(F& f, Pong& m) { f(m.clientTime); f(m.serverTime); }
template <class F> void io(F& f, Kicked& m) { f(m.cause); }
template <class F> void io(F&, JoinedLobby&) {}
template <class F> void io(F&, LeftLobby&) {}
// Goes through f.list because the entries have an io overload of their own; the plain call
// operator covers only the field types listed in Enc and Dec.
template <class F> void io(F& f, RoomList& m) { f.list(m.rooms); }
template <class F> void io(F& f, OpFailed& m) { f(m.op); f(m.code); f(m.message); }
template <class F> void io(F& f, JoinedRoom& m) {
    f(m.created); f(m.rejoined); f(m.name); f(m.actor); f(m.master); io(f, m.options); f(m.expectedUsers);
    f(m.level); f.list(m.players); f(m.serverTime);
}
template <class F> void io(F&, LeftRoom&) {}
template <class F> void io(F& f, PlayerJoined& m) { io(f, m.player); f(m.rejoined); }
template <class F> void io(F& f, PlayerLeft& m) { f(m.actor); f(m.inactive); }
template <class F> void io(F& f, MasterChanged& m) { f(m.actor); }
template <class F> void io(F& f, RoomPropsChanged& m) { f(m.byActor); f(m.changed); }
template <class F> void io(F& f, PlayerPropsChanged& m) { f(m.actor); f(m.byActor); f(m.changed); }
template <class F> void io(F& f, RoomOptionsChanged& m) { io(f, m.flags); }
template <class F> void io(F& f, NicknameChanged& m) { f(m.actor); f(m.nickname); }
template <class F> void io(F& f, Instantiated& m) {
    f(m.viewId); f(m.prefab); f(m.position); f(m.rotation); f(m.owner); f(m.creator); f(m.sentTime);
}
template <class F> void io(F& f, Destroyed& m) { f(m.viewId); }
template <class F> void io(F& f, CallEvent& m) { f(m.viewId); f(m.name); f(m.sender); f(m.sentTime); f(m.args); }
template <class F> void io(F& f, StreamEvent& m) { f(m.sender); f(m.seq); f(m.sentTime); f(m.chunks); }
template <class F> void io(F& f, LevelChanged& m) { f(m.scene); }

// On failure `out` is left empty and `error` names the message; on success `error` is not touched.
template <class Variant>
bool encodeVariant(const Variant& m, uint8_t firstType, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    WireWriter w(out);
    // The type follows from the position in the variant: Stream is alternative 17, so 1 + 17 = 18,
    // and StreamEvent is 19, so 64 + 19 = 83. Inserting an alternative in the middle renumbers
    // those after it.
    w.u8(static_cast<uint8_t>(firstType + m.index()));
    Enc enc{w};
    std::visit([&](const auto& x) { io(enc, const_cast<std::decay_t<decltype(x)>&>(x)); }, m);
    if (!w.checkLimit()) {
        error = fmt::format("{}: {}", messageName(m), w.error());
        out.clear();
        return false;
    }
    return true;
}

template <class Variant, size_t I = 0>
bool emplaceIndex(Variant& v, size_t index) {
    if constexpr (I < std::variant_size_v<Variant>) {
        if (index == I) {
            v.template emplace<I>();
            return true;
        }
        return emplaceIndex<Variant, I + 1>(v, index);
    }
    return false;
}

// When this returns false, `out` may already have changed type or hold a partly read message, so
// its contents count only after true.
template <class Variant>
bool decodeVariant(std::span<const uint8_t> bytes, uint8_t firstType, Variant& out, std::string& error) {
    if (bytes.empty()) {
        error = "empty message";
        return false;
    }
    if (bytes.size() > kMaxMessageBytes) {
        error = fmt::format("message of {} bytes is over the limit of {} bytes", bytes.size(), kMaxMessageBytes);
        return false;
    }
    uint8_t type = bytes[0];
    // The lower bound is tested first so that the subtraction cannot go negative. A StreamEvent's
    // 83 read as a client message gives 82, past the 20 alternatives, and a client's 18 is below
    // 64, so neither side takes the other's types.
    if (type < firstType || static_cast<size_t>(type - firstType) >= std::variant_size_v<Variant>) {
        error = fmt::format("unknown message type {}", type);
        return false;
    }
    // A message of the type `out` holds already is read into its storage: every field is read again, and steady
    // traffic reuses the strings and lists it had.
    if (out.index() != static_cast<size_t>(type - firstType)) emplaceIndex(out, type - firstType);
    // The reader starts after the type byte, so the byte positions in its error texts count from
    // there.
    WireReader r(bytes.subspan(1));
    Dec dec{r};
    std::visit([&](auto& x) { io(dec, x); }, out);
    // Also fails when bytes are left over, so a message must match its field list to the last
    // byte.
    if (!r.finish()) {
        error = fmt::format("{}: {}", messageName(out), r.error());
        return false;
    }
    return true;
}

// Finds T's position at compile time, so type numbers built on it follow the variant's order. A T
// that is not an alternative does not compile.
template <class Variant, class T, size_t I = 0>
constexpr size_t variantIndex() {
    if constexpr (std::is_same_v<std::variant_alternative_t<I, Variant>, T>) return I;
    else return variantIndex<Variant, T, I + 1>();
}

}  // namespace

bool encodeMessage(const ClientMessage& m, std::vector<uint8_t>& out, std::string& error) {
    return encodeVariant(m, kFirstClientType, out, error);
}
bool encodeMessage(const ServerMessage& m, std::vector<uint8_t>& out, std::string& error) {
    return encodeVariant(m, kFirstServerType, out, error);
}
namespace {
constexpr uint8_t kStreamType = kFirstClientType + variantIndex<ClientMessage, Stream>();
constexpr uint8_t kStreamEventType = kFirstServerType + variantIndex<ServerMessage, StreamEvent>();

// The views in out.chunks point into `bytes` and last only as long as that memory. Clearing rather
// than replacing the vector keeps its capacity for the next message. On failure the chunks are
// empty, but the other fields may have been overwritten.
bool peekStreamOf(std::span<const uint8_t> bytes, bool event, StreamView& out, std::string& error) {
    out.chunks.clear();
    const char* name = event ? "StreamEvent" : "Stream";
    if (bytes.empty() || bytes[0] != (event ? kStreamEventType : kStreamType)) {
        error = fmt::format("not a {}", name);
        return false;
    }
    if (bytes.size() > kMaxMessageBytes) {
        error = fmt::format("message of {} bytes is over the limit of {} bytes", bytes.size(), kMaxMessageBytes);
        return false;
    }
    // Field for field what the decoder reads, keeping views of the entries' bytes instead of copies.
    WireReader r(bytes.subspan(1));
    out.sender = event ? r.i32() : 0;
    out.seq = r.u32();
    out.sentTime = r.f64();
    size_t n = r.u16();
    // After this failure ok() is false, so the loop below does not run and no entry is added.
    if (r.ok() && n * 6 > r.remaining()) r.fail(fmt::format("truncated: {} stream entries with {} bytes left", n, r.remaining()));
    for (size_t i = 0; i < n && r.ok(); ++i) {
        int32_t id = r.i32();
        auto data = r.block16();
        // A block that failed to read is added as an empty view too; the finish() check below
        // clears the list again.
        out.chunks.push_back({id, data});
    }
    if (!r.finish()) {
        error = fmt::format("{}: {}", name, r.error());
        out.chunks.clear();
        return false;
    }
    return true;
}
}  // namespace

bool peekStream(std::span<const uint8_t> stream, StreamView& out, std::string& error) {
    return peekStreamOf(stream, false, out, error);
}
bool peekStreamEvent(std::span<const uint8_t> event, StreamView& out, std::string& error) {
    return peekStreamOf(event, true, out, error);
}
// Looks at the type byte only; whether the rest is well formed is for peekStreamEvent or
// decodeMessage to tell.
bool isStreamEvent(std::span<const uint8_t> bytes) { return !bytes.empty() && bytes[0] == kStreamEventType; }

// Checks nothing: `stream` must be a Stream already found well formed, with at least its type
// byte. `out` must be a different buffer from the one `stream` views, as it is cleared first. The
// result is 4 bytes longer, so a 30-byte Stream gives 34 bytes.
void streamEventBytes(std::span<const uint8_t> stream, int32_t sender, std::vector<uint8_t>& out) {
    out.clear();
    WireWriter w(out);
    w.u8(kStreamEventType);
    w.i32(sender);
    // A StreamEvent is the sender followed by the Stream's own fields, in the same order.
    out.insert(out.end(), stream.begin() + 1, stream.end());
}

// Checks only as far as the target byte; the target's value, the sent time and the arguments are
// copied without being decoded, which is why the caller must pass a Call that decodes. On false
// `out` is empty.
bool callEventBytes(std::span<const uint8_t> call, int32_t sender, std::vector<uint8_t>& out) {
    out.clear();
    constexpr uint8_t kCall = kFirstClientType + variantIndex<ClientMessage, Call>();
    if (call.empty() || call[0] != kCall) return false;
    // A CallEvent is the Call with the sender in place of the target: the view id and name, then the sender,
    // then the sent time and the arguments as they came.
    WireReader r(call.subspan(1));
    r.i32();
    // Steps over the name by its length, without copying it or checking its UTF-8.
    r.block16();
    // The target's index in `call`; the 1 is for the type byte the reader did not see. With a
    // four-letter name the reader stands at 4 + 2 + 4 = 10, so the target is byte 11: bytes 1 to
    // 10 are copied, then the sender, then everything from byte 12.
    size_t target = 1 + r.position();
    // Reading the target proves that the byte exists, so the copy that starts one past it cannot
    // begin beyond the end.
    r.u8();
    if (!r.ok()) return false;
    WireWriter w(out);
    w.u8(static_cast<uint8_t>(kFirstServerType + variantIndex<ServerMessage, CallEvent>()));
    out.insert(out.end(), call.begin() + 1, call.begin() + static_cast<ptrdiff_t>(target));
    w.i32(sender);
    out.insert(out.end(), call.begin() + static_cast<ptrdiff_t>(target) + 1, call.end());
    return true;
}

bool decodeMessage(std::span<const uint8_t> bytes, ClientMessage& out, std::string& error) {
    return decodeVariant(bytes, kFirstClientType, out, error);
}
bool decodeMessage(std::span<const uint8_t> bytes, ServerMessage& out, std::string& error) {
    return decodeVariant(bytes, kFirstServerType, out, error);
}

const char* messageName(const ClientMessage& m) {
    static constexpr const char* kNames[] = {
        "Hello", "Ping", "JoinLobby", "LeaveLobby", "CreateRoom", "JoinRoom", "LeaveRoom", "SetRoomProps",
        "SetPlayerProps", "SetRoomOptions", "SetNickname", "SetMaster", "Instantiate", "Destroy", "Call",
        "RemoveStoredCalls", "RemoveAllStoredCalls", "Stream", "LoadLevel", "Bye"};
    // Catches a missing or extra name, but not two in the wrong order: the names must follow the
    // variant's alternatives.
    static_assert(std::size(kNames) == std::variant_size_v<ClientMessage>);
    return kNames[m.index()];
}

const char* messageName(const ServerMessage& m) {
    static constexpr const char* kNames[] = {
        "Welcome", "Pong", "Kicked", "JoinedLobby", "LeftLobby", "RoomList", "OpFailed", "JoinedRoom", "LeftRoom",
        "PlayerJoined", "PlayerLeft", "MasterChanged", "RoomPropsChanged", "PlayerPropsChanged",
        "RoomOptionsChanged", "NicknameChanged", "Instantiated", "Destroyed", "CallEvent", "StreamEvent",
        "LevelChanged"};
    static_assert(std::size(kNames) == std::variant_size_v<ServerMessage>);
    // Encoding and decoding errors are prefixed with this name, so a misplaced entry would blame
    // the wrong message.
    return kNames[m.index()];
}

}  // namespace bw
