/*
 * Gives network tests a small game of their own: components that note what reaches them, a
 * catalogue, prefabs and scenes, and a fixture that runs devices on the harness. Handlers and
 * callbacks write text lines into one Journal per App, so a test can compare order and content
 * across devices as plain strings. The names tie the parts together: a handler's name and argument
 * types must match the catalogue, and a prefab's component types must match the registered names.
 * NetRoomTest hands all of it to the harness through netTestOptions().
 */
#pragma once
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/NetHarness.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/ComponentRegistry.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/net/NetCallbacks.hpp"
#include "platform/net/NetCatalogue.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetView.hpp"

namespace bw::test {

// What happened on one device, in order: callbacks and handled calls.
struct Journal {
    std::vector<std::string> lines;
    std::vector<double> lags;  // |now - sent| of calls with message info
    void add(std::string s) { lines.push_back(std::move(s)); }
    // Counts lines that start with the prefix: rfind with position 0 can only match at the very
    // start. "1001:Note" counts "1001:Note(hello)" but not "1002:Note(both)".
    size_t count(const std::string& prefix) const {
        size_t n = 0;
        for (auto& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // Unlike count(), this finds the fragment anywhere in a line and keeps the journal's order, so
    // the result can be compared with an expected list.
    std::vector<std::string> matching(const std::string& fragment) const {
        std::vector<std::string> out;
        for (auto& l : lines)
            if (l.find(fragment) != std::string::npos) out.push_back(l);
        return out;
    }
};
// The journal is state of the App, so the components and the callback log of one device write into
// the same list, and their lines interleave in the order they happened.
inline Journal& journal(App& app) { return app.state<Journal>(); }

// A soldier-like component: handlers as the soldier has them.
class CallRecorder : public Component {
public:
    // Found in Awake(), and null on an object without a NetView. No handler is registered in that
    // case, so the handlers can use it unchecked.
    NetView* view = nullptr;

protected:
    void Awake() override {
        view = gameObject().GetComponent<NetView>();
        if (!view) return;
        view->registerCall("Flip_RPC", this, &CallRecorder::Flip_RPC);
        view->registerCall("Spawn", this, &CallRecorder::Spawn);
        view->registerCall("Note", this, &CallRecorder::Note);
        view->registerCall("Tell", this, &CallRecorder::Tell);
        view->registerCall("Hit", this, &CallRecorder::Hit);
    }

private:
    // Prefixes each handled call with its view, as in "1001:", so that tests can pick out the
    // lines of one object.
    std::string tag() const { return std::to_string(view->ViewID()) + ":"; }
    void Flip_RPC(bool right) { journal(app()).add(tag() + fmt::format("Flip_RPC({})", right)); }
    void Spawn(float x, float y, uint8_t version, const NetMessageInfo& info) {
        // fmt prints 1.0f as 1 and a uint8_t as a number, so Spawn(1.0f, 2.0f, 3) sent by actor 1
        // on view 1001 reads "1001:Spawn(1,2,3) from 1".
        journal(app()).add(tag() + fmt::format("Spawn({},{},{}) from {}", x, y, version, info.SenderActor));
        journal(app()).lags.push_back(std::abs(NetClient::of(app()).Time() - info.SentServerTime));
    }
    void Note(std::string text) { journal(app()).add(tag() + "Note(" + text + ")"); }
    void Tell(std::string text) { journal(app()).add(tag() + "Tell(" + text + ")"); }
    // The catalogue refers to these parameters by position, with by at index 1 and kind at index
    // 2, so reordering them means changing doerArg and kindArg too.
    void Hit(int16_t damage, std::string by, uint8_t kind, bool critical) {
        journal(app()).add(tag() + fmt::format("Hit({},{},{},{})", damage, by, kind, critical));
    }
};

// A second kind of object with a "Spawn" of another signature.
class MobRecorder : public Component {
protected:
    void Awake() override {
        view = gameObject().GetComponent<NetView>();
        if (view) view->registerCall("Spawn", this, &MobRecorder::Spawn);
    }

private:
    NetView* view = nullptr;
    void Spawn(uint8_t ver, float x, float y, uint8_t team) {
        // Written as MobSpawn so that a journal line shows which of the two Spawn handlers ran.
        journal(app()).add(std::to_string(view->ViewID()) + ":" + fmt::format("MobSpawn({},{},{},{})", ver, x, y, team));
    }
};

// Streams an aim angle and a position, as soldiers and enemies do.
class StreamProbe : public Component, public NetStreamObserver {
public:
    int16_t aim = 0;
    Vector2 pos;
    int16_t gotAim = 0;
    Vector2 gotPos;
    int received = 0;
    // One method serves both directions, and values are read back in the order they were sent. The
    // two branches must list the same types in the same order: an int16_t, then a Vector2.
    void OnSerializeNetworkView(NetStream& stream, const NetMessageInfo&) override {
        if (stream.IsWriting()) {
            stream.SendNext(aim);
            stream.SendNext(pos);
        } else {
            gotAim = stream.ReceiveNext<int16_t>();
            gotPos = stream.ReceiveNext<Vector2>();
            // Counts whole updates, which lets a test measure the stream's rate and see that an
            // owner gets none.
            ++received;
        }
    }
};

// Writes every callback into the device's journal.
class CallbackLog : public NetCallbacks {
public:
    explicit CallbackLog(App& app) : app_(app) { NetClient::of(app).AddCallbackTarget(this); }
    void OnConnectedToMaster() override { add("OnConnectedToMaster"); }
    void OnDisconnected(DisconnectCause c) override { add(std::string("OnDisconnected(") + toString(c) + ")"); }
    void OnJoinedLobby() override { add("OnJoinedLobby"); }
    void OnLeftLobby() override { add("OnLeftLobby"); }
    void OnRoomListUpdate(const std::vector<RoomInfo>& rooms) override {
        std::string s = "OnRoomListUpdate(";
        // A room that has gone from the list is marked with a minus, so "room-" is a removal and
        // "room" an addition or change.
        for (auto& r : rooms) s += r.Name + (r.RemovedFromList ? "-" : "") + " ";
        add(s + ")");
    }
    void OnCreatedRoom() override { add("OnCreatedRoom"); }
    // Only the code is noted and the message text is left out, so tests do not depend on its
    // wording.
    void OnCreateRoomFailed(int16_t code, const std::string&) override { add(fmt::format("OnCreateRoomFailed({})", code)); }
    void OnJoinedRoom() override {
        auto* room = NetClient::of(app_).CurrentRoom();
        add("OnJoinedRoom props=" + room->CustomProperties().describe());
    }
    void OnJoinRoomFailed(int16_t code, const std::string&) override { add(fmt::format("OnJoinRoomFailed({})", code)); }
    void OnLeftRoom() override { add("OnLeftRoom"); }
    void OnPlayerEnteredRoom(NetPlayer& p) override { add("OnPlayerEnteredRoom(" + p.NickName() + ")"); }
    void OnPlayerLeftRoom(NetPlayer& p) override {
        // A player whose place is still kept reads "OnPlayerLeftRoom(B, inactive)", one who is
        // gone for good "OnPlayerLeftRoom(B)".
        add("OnPlayerLeftRoom(" + p.NickName() + (p.IsInactive() ? ", inactive)" : ")"));
    }
    void OnMasterClientSwitched(NetPlayer& p) override { add("OnMasterClientSwitched(" + p.NickName() + ")"); }
    void OnRoomPropertiesUpdate(const PropertyTable& t) override { add("OnRoomPropertiesUpdate" + t.describe()); }
    void OnPlayerPropertiesUpdate(NetPlayer& p, const PropertyTable& t) override {
        add("OnPlayerPropertiesUpdate(" + p.NickName() + ")" + t.describe());
    }

private:
    void add(std::string s) { journal(app_).add(std::move(s)); }
    App& app_;
};

// The calls and properties of these tests, checked like the game's.
inline const NetCatalogue& testCatalogue() {
    // Built on the first call and kept until the program ends, so the pointer that
    // netTestOptions() hands out stays valid for every harness.
    static const NetCatalogue cat = [] {
        NetCatalogue c;
        // After the name come the argument types, the one target the call may be sent to, whether
        // the handler also takes the message info, and the components that handle it. Entries that
        // name no sender belong to the object's owner.
        c.call({"Flip_RPC", {WireType::Bool}, RpcTarget::AllStored, false, {"CallRecorder"}});
        c.call({"Spawn", {WireType::Float, WireType::Float, WireType::Byte}, RpcTarget::AllStored, true, {"CallRecorder"}});
        c.call({"Spawn", {WireType::Byte, WireType::Float, WireType::Float, WireType::Byte}, RpcTarget::AllStored, false,
                {"MobRecorder"}});
        c.call({"Note", {WireType::String}, RpcTarget::All, false, {"CallRecorder"}});
        c.call({"Tell", {WireType::String}, RpcTarget::Others, false, {"CallRecorder"}});
        // As the game's: bullets (kind 1) are the master client's, blows are sent by the attacker in its own name.
        NetCallSpec& hit = c.call({"Hit", {WireType::Short, WireType::String, WireType::Byte, WireType::Bool},
                                   RpcTarget::All, false, {"CallRecorder"}, NetSender::Any});
        // Indexes into the arguments, counted from 0. For actor 3, named H, Hit(5, "H", 0, false)
        // passes; with kind 1 it is refused as the master client's, and with "B" as the doer it is
        // refused for the wrong name.
        hit.doerArg = 1;
        hit.kindArg = 2;
        hit.masterKinds = {1};
        c.roomProperty("mode", WireType::Int).roomProperty("map", WireType::Int);
        c.roomProperty("RoomRank", WireType::Float).roomProperty("LoadLevel", WireType::Bool);
        c.playerProperty("TeamID", WireType::Int).playerProperty("PlayerRank", WireType::Float);
        return c;
    }();
    return cat;
}

// Prefabs and scenes for these tests, written once per test program run into a temporary folder.
inline std::filesystem::path netTestAssets() {
    // The process id in the folder name keeps test programs that run at the same time out of each
    // other's files.
    auto dir = std::filesystem::temp_directory_path() / fmt::format("bw_net_assets_{}", getpid());
    // The marker is written last, so its presence means that all the other files were written
    // before it. Without it the whole set is written again.
    if (std::filesystem::exists(dir / "ready")) return dir;
    std::filesystem::create_directories(dir / "prefabs");
    std::filesystem::create_directories(dir / "scenes");
    // An ofstream does not create folders, so both directories have to exist before the first
    // write.
    auto write = [&](const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; };
    write("prefabs/Probe.json", R"({"name": "Probe", "components": [
        {"type": "NetView"}, {"type": "CallRecorder"}, {"type": "StreamProbe"}]})");
    // Two recorders on one view: a single call must reach both and leave two equal lines in the
    // journal.
    write("prefabs/Twin.json", R"({"name": "Twin", "components": [
        {"type": "NetView"}, {"type": "CallRecorder"}, {"type": "CallRecorder"}]})");
    write("prefabs/Mob.json", R"({"name": "Mob", "components": [{"type": "NetView"}, {"type": "MobRecorder"},
        {"type": "StreamProbe"}]})");
    write("scenes/Lobby.json", R"({"name": "Lobby", "buildIndex": 0, "objects": [{"name": "Menu"}]})");
    // The portal's view ID is fixed in the scene file, so it is 7 on each device that loads the
    // arena, and its journal lines start with "7:".
    write("scenes/Arena.json", R"({"name": "Arena", "buildIndex": 1, "objects": [
        {"name": "Portal", "components": [{"type": "NetView", "viewID": 7}, {"type": "CallRecorder"}]}]})");
    write("ready", "");
    return dir;
}

// The strings are the "type" values used in the prefab and scene files above; a new component
// needs both.
inline void registerNetTestComponents(ComponentRegistry& r) {
    r.add<NetView>("NetView");
    r.add<CallRecorder>("CallRecorder");
    r.add<MobRecorder>("MobRecorder");
    r.add<StreamProbe>("StreamProbe");
}

inline NetHarnessOptions netTestOptions(double latency = 0) {
    NetHarnessOptions o;
    o.latency = latency;
    o.assetsDir = netTestAssets();
    o.registerComponents = registerNetTestComponents;
    o.catalogue = &testCatalogue();
    return o;
}

// A room of devices on the harness, each with its callback log, and shorthands for what tests do on them.
class NetRoomTest : public ::testing::Test {
protected:
    explicit NetRoomTest(NetHarnessOptions o) : h(std::move(o)) {}

    // Attaches the log as soon as the device exists, before the test connects it, so the journal
    // holds the callbacks from the first connection on.
    App& add(const std::string& name) {
        App& app = h.addDevice(name);
        logs.push_back(std::make_unique<CallbackLog>(app));
        return app;
    }
    // Here and in the helpers below, i is the device's place in the order of add(), counted from
    // 0. Actor numbers start at 1, so the first view of device 1 is 2001.
    NetClient& c(size_t i) { return h.client(i); }
    Journal& j(size_t i) { return journal(h.device(i)); }
    // With roomObject set the object belongs to the room instead of to the player on device i. The
    // AppScope makes that device's App the current one while the object is created.
    GameObject* make(size_t i, const char* prefab, bool roomObject = false) {
        AppScope s(h.device(i));
        return roomObject ? c(i).InstantiateRoomObject(prefab, {0, 0, 0}) : c(i).Instantiate(prefab, {0, 0, 0});
    }
    NetView* viewOn(size_t i, int viewId) { return c(i).findView(viewId); }
    // The argument types are deduced from the call and decide what goes on the wire: 5 travels as
    // an int, so a handler that takes a short needs int16_t{5}, and text is passed as std::string.
    template <class... A>
    void call(size_t i, GameObject* obj, const char* name, RpcTarget target, A... args) {
        AppScope s(h.device(i));
        obj->GetComponent<NetView>()->RPC(name, target, args...);
    }

    NetHarness h;
    std::vector<std::unique_ptr<CallbackLog>> logs;
};

}  // namespace bw::test
