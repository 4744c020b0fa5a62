#pragma once
#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.hpp"
#include "platform/engine/Object.hpp"
#include "platform/net/NetCallbacks.hpp"
#include "platform/net/NetPlayer.hpp"
#include "platform/net/NetRoom.hpp"
#include "platform/net/NetTransport.hpp"
#include "platform/net/NetTypes.hpp"
#include "platform/net/WireMessage.hpp"

namespace bw {

class App;
class GameObject;
class NetCatalogue;
class NetView;

// One App's client of the room service: connection and client state, lobby, rooms, properties, the master
// client, networked objects, remote calls, the state stream and the server clock; or, in offline mode, a local
// room inside the App with the same calls and callbacks. Callbacks and arriving calls are handled in deliver()
// (frame step 2); queued operations and the stream go out in flush() (frame step 7). Both are hooked into the
// App's frame when the client is first reached through of().
class NetClient {
public:
    using Connector = std::function<std::unique_ptr<NetTransport>()>;

    explicit NetClient(App& app);
    ~NetClient();
    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;

    static NetClient& of(App& app);
    static NetClient& current();

    // ---- set-up ----
    // How ConnectUsingSettings reaches the room service (the in-process network or a UDP transport).
    void setConnector(Connector connector) { connector_ = std::move(connector); }
    // The game's list of remote calls and properties; when set, registrations, sends and writes are checked.
    void setCatalogue(const NetCatalogue* catalogue) { catalogue_ = catalogue; }
    const NetCatalogue* catalogue() const { return catalogue_; }
    std::string AppVersion = "1";
    // Identifies the player across connections (rejoin); empty lets the room service pick one.
    std::string AuthUserId;
    // When set, every member follows the master client's level loads, and a joiner loads the room's level.
    bool AutomaticallySyncScene = false;

    // ---- state ----
    ClientState NetworkClientState() const { return state_; }
    bool IsConnected() const;
    bool IsConnectedAndReady() const;
    bool InLobby() const { return inLobby_; }
    bool InRoom() const { return state_ == ClientState::Joined && room_ != nullptr; }
    bool IsMasterClient() const { return InRoom() && room_->master_ == localActor_; }
    bool OfflineMode() const { return offline_; }
    void setOfflineMode(bool offline);
    // The server clock, seconds.
    double Time() const;
    NetRoom* CurrentRoom() const { return room_.get(); }
    NetPlayer* LocalPlayer() const;
    NetPlayer* MasterClient() const;
    // The room's players by actor number; the `Others` form leaves out the local player.
    std::vector<NetPlayer*> PlayerList() const;
    std::vector<NetPlayer*> PlayerListOthers() const;
    const std::string& NickName() const;
    void setNickName(std::string_view name);
    const std::string& UserId() const { return userId_; }
    const std::string& CloudRegion() const { return region_; }
    const std::string& ServerAddress() const { return address_; }
    // What the current connection carried so far (zeros without one).
    NetTraffic Traffic() const { return transport_ ? transport_->traffic() : NetTraffic{}; }

    // Messages per second for outgoing traffic, and state-stream updates per second.
    int SendRate() const { return sendRate_; }
    void setSendRate(int perSecond);
    int SerializationRate() const { return serializationRate_; }
    void setSerializationRate(int perSecond);
    float KeepAliveInBackground = 60;

    // ---- operations (false when the client state does not allow them; the reason is logged) ----
    bool ConnectUsingSettings();
    bool Reconnect();
    bool ReconnectAndRejoin();
    void Disconnect();
    bool JoinLobby();
    bool LeaveLobby();
    bool CreateRoom(std::string_view name, const RoomOptions& options, const std::vector<std::string>& expectedUsers = {});
    bool JoinRoom(std::string_view name);
    bool RejoinRoom(std::string_view name);
    // Leaves the room; with becomeInactive the place is kept for the room's player time-to-live.
    bool LeaveRoom(bool becomeInactive = true);
    bool SetMasterClient(const NetPlayer& player);
    // The master client loads the level for the whole room; anyone else loads it only here.
    void LoadLevel(std::string_view sceneName);
    void LoadLevel(int buildIndex);

    // A networked object owned by the local player, from the named prefab; null when it cannot be made.
    GameObject* Instantiate(std::string_view prefab, Vector3 position, float rotation = 0);
    // A networked object owned by the room, run by the master client; only the master client makes them.
    GameObject* InstantiateRoomObject(std::string_view prefab, Vector3 position, float rotation = 0);
    // Destroys a networked object everywhere (its owner or the master client only).
    void Destroy(GameObject* obj);
    void RemoveStoredCalls(const NetView& view, std::string_view name);
    void RemoveAllStoredCalls();

    void AddCallbackTarget(NetCallbacks* target);
    void RemoveCallbackTarget(NetCallbacks* target);

    // Frame steps.
    void deliver();
    void flush();

    // ---- used by NetView, NetRoom and NetPlayer ----
    bool registerView(NetView& view);
    void unregisterView(NetView& view);
    NetView* findView(int viewId) const;
    bool isMine(const NetView& view) const;
    NetPlayer* player(int actor) const;
    void sendCall(NetView& view, std::string_view name, RpcTarget target, std::span<const WireValue> args);
    bool setRoomProperties(const PropertyTable& update);
    bool setPlayerProperties(NetPlayer& player, const PropertyTable& update);
    void setRoomFlags(const msg::RoomFlags& flags);
    int localActor() const { return localActor_; }
    App& app() const { return app_; }

private:
    enum class AfterConnect : uint8_t { None, Rejoin };

    bool startConnecting(AfterConnect after);
    void queue(const msg::ClientMessage& m);
    void clearOutbox();
    void sendNow();
    void handleEvent(TransportEvent& ev);
    void connectionLost(DisconnectCause cause);
    void clearRoom(bool announce);
    void cleanUpInstantiated();
    GameObject* spawn(int viewId, std::string_view prefab, Vector3 pos, float rot, int owner, int creator);
    GameObject* instantiate(std::string_view prefab, Vector3 position, float rotation, bool roomObject);
    int allocateViewId(bool roomObject);
    void requestLevel(const std::string& scene);
    void serializeViews();
    double localNow() const;
    bool canUseRoomOps(const char* what) const;
    void restoreIdleState();
    template <class F>
    void emit(F&& f) {
        // A callback may add or remove targets, or destroy itself: each target still registered is called, in order.
        std::vector<NetCallbacks*> targets = listeners_;
        for (NetCallbacks* t : targets)
            if (std::find(listeners_.begin(), listeners_.end(), t) != listeners_.end()) f(*t);
    }

    void on(msg::Welcome& m);
    void on(msg::Pong& m);
    void on(msg::Kicked& m);
    void on(msg::JoinedLobby& m);
    void on(msg::LeftLobby& m);
    void on(msg::RoomList& m);
    void on(msg::OpFailed& m);
    void on(msg::JoinedRoom& m);
    void on(msg::LeftRoom& m);
    void on(msg::PlayerJoined& m);
    void on(msg::PlayerLeft& m);
    void on(msg::MasterChanged& m);
    void on(msg::RoomPropsChanged& m);
    void on(msg::PlayerPropsChanged& m);
    void on(msg::RoomOptionsChanged& m);
    void on(msg::NicknameChanged& m);
    void on(msg::Instantiated& m);
    void on(msg::Destroyed& m);
    void on(msg::CallEvent& m);
    void onStream(const StreamView& update);
    void on(msg::LevelChanged& m);

    App& app_;
    int deliverHook_ = 0;
    int flushHook_ = 0;
    Connector connector_;
    const NetCatalogue* catalogue_ = nullptr;
    // Empty when the catalogue lets actor `sender` send this call on `view`, else why not.
    std::string senderRefusal(const NetView& view, std::string_view name, std::span<const WireValue> args,
                              int sender) const;
    std::unique_ptr<NetTransport> transport_;
    ClientState state_ = ClientState::PeerCreated;
    AfterConnect afterConnect_ = AfterConnect::None;
    bool offline_ = false;
    bool transportUp_ = false;
    bool welcomed_ = false;
    bool inLobby_ = false;
    DisconnectCause kickCause_ = DisconnectCause::None;
    std::string userId_;
    std::string region_;
    std::string address_;
    std::string lastRoom_;

    std::unique_ptr<NetRoom> room_;
    std::unique_ptr<NetPlayer> outsideLocal_;
    int localActor_ = -1;

    // Encoded messages waiting for the next send, in outbox_[0, outboxUsed_); the buffers are kept for reuse.
    std::vector<std::vector<uint8_t>> outbox_;
    size_t outboxUsed_ = 0;
    // Kept between frames so that steady traffic reuses their storage: the event polled, the message decoded
    // from it, the call being sent, a stream update's strings and arrays while they are checked.
    TransportEvent event_;
    MessageSlots<msg::ServerMessage> incoming_;
    msg::ClientMessage callMessage_;
    StreamView streamUpdate_;
    WireValue streamScratch_;
    std::vector<msg::StreamChunk> spareChunks_;
    std::deque<std::function<void()>> localEvents_;
    std::vector<NetCallbacks*> listeners_;
    // By view id, in order; the count of registrations lets a walk over them see a change made by what it calls.
    std::vector<std::pair<int, NetView*>> views_;
    uint32_t viewsChanged_ = 0;
    std::vector<std::pair<int, NetView*>>::const_iterator viewAt(int viewId) const;  // the first at or after
    int nextPlayerView_ = 1;
    int nextRoomView_ = kFirstRoomObjectViewId;
    Ref<GameObject> spawnHolder_;

    int sendRate_ = 30;
    int serializationRate_ = 30;
    double nextSendAt_ = 0;
    double nextSerializeAt_ = 0;
    double nextPingAt_ = 0;
    double helloSentAt_ = 0;
    double timeOffset_ = 0;
    struct ClockSample {
        double rtt;
        double offset;
    };
    // The newest few samples, in a ring: a full ring forgets its oldest.
    struct ClockSamples {
        std::array<ClockSample, 8> ring{};
        size_t first = 0;
        size_t count = 0;
        void clear() { first = count = 0; }
        void add(ClockSample s);
        // The quickest round trip is the one least bent by queueing; of equal ones the oldest.
        const ClockSample& quickest() const;
    };
    ClockSamples clockSamples_;
    uint32_t streamSeq_ = 0;
    std::vector<std::pair<int, uint32_t>> lastStreamSeq_;  // per sender, the newest update taken
    msg::ClientMessage streamMessage_;
    std::vector<uint8_t> streamBytes_;
    bool holdForLevel_ = false;
    bool delivering_ = false;
};

}  // namespace bw
