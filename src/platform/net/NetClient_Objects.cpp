/*
 * Keeps the table that maps view ids to networked objects, and carries creation, destruction,
 * remote calls and state between the local scene and the room. Creation and calls to all are
 * queued for the room and then run here at once, without waiting for an answer. Arriving messages
 * look their view up by id and act on it. State has its own path: serializeViews packs the views
 * run by this client into one numbered update, and onStream drops stale updates and feeds the
 * others to views run elsewhere. A view needs its identity before it is registered, because the
 * table is sorted by id.
 */
#include <algorithm>

#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetCatalogue.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetView.hpp"
#include "platform/net/WireReader.hpp"

// Networked objects, remote calls and the state stream of the network client.

namespace bw {

// Binary search, which holds only while views_ stays sorted by id. The result may be the end or an
// entry with a higher id, so callers compare the id before they use it.
std::vector<std::pair<int, NetView*>>::const_iterator NetClient::viewAt(int viewId) const {
    return std::lower_bound(views_.begin(), views_.end(), viewId, [](const auto& e, int id) { return e.first < id; });
}

// Fails for an id of 0 or less and for an id held by another view; registering the same view again
// succeeds and changes nothing.
bool NetClient::registerView(NetView& view) {
    int id = view.ViewID();
    if (id <= 0) return false;
    auto it = viewAt(id);
    if (it != views_.end() && it->first == id) {
        if (it->second == &view) {
            view.registered_ = true;
            return true;
        }
        Log::Error("View id {} of '{}' is already used by '{}'", id, view.gameObject().name,
                   it->second->gameObject().name);
        return false;
    }
    // Inserting at the lower bound keeps the order: with ids 3 and 9, id 5 goes in before 9.
    views_.emplace(it, id, &view);
    ++viewsChanged_;
    view.registered_ = true;
    return true;
}

// The pointer is compared as well as the id, so a view that was refused for a duplicate id cannot
// remove the one that holds it.
void NetClient::unregisterView(NetView& view) {
    auto it = viewAt(view.ViewID());
    if (it != views_.end() && it->first == view.ViewID() && it->second == &view) {
        views_.erase(it);
        ++viewsChanged_;
    }
    view.registered_ = false;
}

NetView* NetClient::findView(int viewId) const {
    auto it = viewAt(viewId);
    return it != views_.end() && it->first == viewId ? it->second : nullptr;
}

bool NetClient::isMine(const NetView& view) const {
    // Owner 0 means the room, so the answer for such a view changes when the master client does.
    if (view.OwnerActorNr() == 0) return IsMasterClient();
    // localActor_ starts at -1; the test for a positive number keeps that from matching an owner.
    return localActor_ > 0 && view.OwnerActorNr() == localActor_;
}

void NetClient::cleanUpInstantiated() {
    // Objects made over the network belong to the room; out of it they go, and a rejoin brings them back.
    std::vector<NetView*> made;
    // Collected first, because unregisterView erases from views_ and would invalidate this loop's
    // iterators.
    for (auto& [_, v] : views_)
        if (!v->IsSceneView()) made.push_back(v);
    for (NetView* v : made) {
        unregisterView(*v);
        // The qualifier matters: inside the class a plain Destroy names the member, which checks
        // ownership and queues a message to the room.
        bw::Destroy(&v->gameObject());
    }
}

// Returns 0 when the whole range is taken. The search goes on from where the last one stopped, so
// a freed id is not handed out again until the counter has gone round. Room objects take ids below
// kViewIdsPerActor, and each actor has a block of its own above that, so two peers cannot pick the
// same player id.
int NetClient::allocateViewId(bool roomObject) {
    if (roomObject) {
        for (int i = kFirstRoomObjectViewId; i < kViewIdsPerActor; ++i) {
            int id = nextRoomView_;
            nextRoomView_ = id + 1 < kViewIdsPerActor ? id + 1 : kFirstRoomObjectViewId;
            if (!findView(id)) return id;
        }
        return 0;
    }
    for (int i = 1; i < kViewIdsPerActor; ++i) {
        int sub = nextPlayerView_;
        // Cycles through 1 to kViewIdsPerActor - 1 and skips 0. If a block held 1000 ids, 998
        // would lead to 999 and 999 back to 1, and actor 2 with sub 5 would get id 2005.
        nextPlayerView_ = sub % (kViewIdsPerActor - 1) + 1;
        int id = localActor_ * kViewIdsPerActor + sub;
        if (!findView(id)) return id;
    }
    return 0;
}

// Shared by local creation and the room's Instantiated message. Returns null when the id is in use
// here or the prefab cannot be made.
GameObject* NetClient::spawn(int viewId, std::string_view prefab, Vector3 pos, float rot, int owner, int creator) {
    if (findView(viewId)) {
        Log::Warning("Object '{}' for view {} not made: that view exists here already", prefab, viewId);
        return nullptr;
    }
    Prefab pf = app_.scenes().GetPrefab(prefab);
    if (!pf) return nullptr;
    // Made under an inactive holder, so that no component wakes before the object knows its network identity.
    GameObject* holder = spawnHolder_.get();
    if (!holder) {
        holder = app_.scenes().createObject("NetSpawnHolder");
        // Deactivated before anything is put under it, and kept across level loads so that later
        // spawns can use it again.
        holder->SetActive(false);
        DontDestroyOnLoad(holder);
        spawnHolder_ = holder;
    }
    GameObject* g = app_.scenes().Instantiate(pf, pos, rot, holder);
    if (!g) return nullptr;
    NetView* view = g->GetComponent<NetView>();
    if (!view) view = g->AddComponent<NetView>();
    // The identity comes first because registerView reads the id from the view.
    view->setIdentity(viewId, owner, creator, true, std::string(prefab));
    registerView(*view);
    // Leaving the inactive holder lets the object become active. It is registered by then, so
    // components that wake here can already send calls and be found by id.
    g->SetParent(nullptr, true);
    return g;
}

GameObject* NetClient::instantiate(std::string_view prefab, Vector3 position, float rotation, bool roomObject) {
    if (!InRoom()) {
        Log::Error("Instantiate of '{}' failed: not in a room", prefab);
        return nullptr;
    }
    if (roomObject && !IsMasterClient()) {
        Log::Error("Room object '{}' not made: only the master client makes room objects", prefab);
        return nullptr;
    }
    // Checked before an id is taken and the message queued, so that an unknown prefab is not
    // announced to the room.
    if (!app_.scenes().GetPrefab(prefab)) return nullptr;
    int id = allocateViewId(roomObject);
    if (!id) {
        Log::Error("Instantiate of '{}' failed: no free view id", prefab);
        return nullptr;
    }
    // The creation goes out before anything the new object's components send while waking.
    queue(msg::Instantiate{id, std::string(prefab), position, rotation, roomObject, Time()});
    return spawn(id, prefab, position, rotation, roomObject ? 0 : localActor_, localActor_);
}

GameObject* NetClient::Instantiate(std::string_view prefab, Vector3 position, float rotation) {
    return instantiate(prefab, position, rotation, false);
}

GameObject* NetClient::InstantiateRoomObject(std::string_view prefab, Vector3 position, float rotation) {
    return instantiate(prefab, position, rotation, true);
}

// The ownership check and the message apply only in a room; outside one the object is simply
// destroyed here.
void NetClient::Destroy(GameObject* obj) {
    if (!obj) return;
    NetView* view = obj->GetComponent<NetView>();
    if (!view) {
        Log::Error("Network destroy of '{}' failed: it has no NetView", obj->name);
        return;
    }
    if (InRoom()) {
        if (!view->IsMine() && !IsMasterClient()) {
            Log::Error("Network destroy of '{}' (view {}) failed: only its owner or the master client may", obj->name,
                       view->ViewID());
            return;
        }
        if (!view->IsSceneView()) queue(msg::Destroy{view->ViewID()});
    }
    unregisterView(*view);
    // Without the qualifier this would call the member again and recurse without end.
    bw::Destroy(obj);
}

// Only sends a request to the room; nothing changes locally, and outside a room the call does
// nothing.
void NetClient::RemoveStoredCalls(const NetView& view, std::string_view name) {
    if (InRoom()) queue(msg::RemoveStoredCalls{view.ViewID(), std::string(name)});
}

void NetClient::RemoveAllStoredCalls() {
    if (InRoom()) queue(msg::RemoveAllStoredCalls{});
}

void NetClient::sendCall(NetView& view, std::string_view name, RpcTarget target, std::span<const WireValue> args) {
    if (!InRoom()) {
        Log::Error("Remote call \"{}\" on '{}' not sent: not in a room", name, view.gameObject().name);
        return;
    }
    if (!view.registered()) {
        Log::Error("Remote call \"{}\" on '{}' not sent: the object has no view id", name, view.gameObject().name);
        return;
    }
    if (catalogue_) {
        const NetCallSpec* spec = catalogue_->findCall(name, args);
        std::string err;
        // checkSend is asked for the reason only when no listed call fits these arguments or its
        // delivery differs from the target.
        if (!spec || spec->delivery != target) err = catalogue_->checkSend(name, wireTypesOf(args), target);
        // The room would drop it; running it here alone would split this peer from the others.
        if (err.empty()) err = senderRefusal(view, name, args, localActor_);
        if (!err.empty()) {
            Log::Error("Remote call on '{}' not sent: {}", view.gameObject().name, err);
            return;
        }
    }
    // std::get throws if another alternative is held, so callMessage_ has to hold a msg::Call
    // before the first send.
    auto& call = std::get<msg::Call>(callMessage_);
    call.viewId = view.ViewID();
    call.name.assign(name);
    call.target = target;
    call.sentTime = Time();
    call.args.assign(args.begin(), args.end());
    queue(callMessage_);
    if (target == RpcTarget::Others) return;
    // "To all" runs here at once, before any other peer has seen it. From the caller's arguments: a handler that
    // sends a call of its own reuses callMessage_.
    NetMessageInfo info{LocalPlayer(), localActor_, call.sentTime, &view};
    view.dispatchCall(name, args, info);
}

void NetClient::on(msg::Instantiated& m) {
    if (!room_) return;
    spawn(m.viewId, m.prefab, m.position, m.rotation, m.owner, m.creator);
}

void NetClient::on(msg::Destroyed& m) {
    NetView* view = findView(m.viewId);
    // The view may be gone already, for example after a local Destroy, so a missing one is no
    // error.
    if (!view) return;
    unregisterView(*view);
    bw::Destroy(&view->gameObject());
}

void NetClient::on(msg::CallEvent& m) {
    if (!room_) return;
    NetView* view = findView(m.viewId);
    if (!view) {
        Log::Warning("Remote call \"{}\" for view {} dropped: no such object here", m.name, m.viewId);
        return;
    }
    if (std::string why = senderRefusal(*view, m.name, m.args, m.sender); !why.empty()) {
        Log::Warning("Remote call on '{}' (view {}) dropped: {}", view->gameObject().name, m.viewId, why);
        return;
    }
    // The actor number is passed beside the pointer, so a handler can still tell who sent the call
    // when player() finds nobody.
    NetMessageInfo info{player(m.sender), m.sender, m.sentTime, view};
    view->dispatchCall(m.name, m.args, info);
}

// Used in both directions: sendCall passes the local actor, and an arriving call passes its
// sender. Without a catalogue or a room nothing is checked and the result is empty.
std::string NetClient::senderRefusal(const NetView& view, std::string_view name, std::span<const WireValue> args,
                                     int sender) const {
    if (!catalogue_ || !room_) return {};
    const NetCallSpec* spec = catalogue_->findCall(name, args);
    if (!spec) return {};  // the handler's own type check reports it
    // A late joiner's replay holds the stored calls of room objects as earlier master clients sent them; the
    // room checked those when they were sent.
    if (view.IsRoomView() && spec->delivery == RpcTarget::AllStored && spec->sender != NetSender::Any) return {};
    // A sender no longer in the player list is judged with an empty nickname.
    const NetPlayer* from = player(sender);
    NetCallSender facts{sender, from ? std::string_view(from->NickName()) : std::string_view(), view.OwnerActorNr(),
                        room_->MasterClientId()};
    return NetCatalogue::checkSender(*spec, args, facts);
}

void NetClient::serializeViews() {
    auto& s = std::get<msg::Stream>(streamMessage_);
    // Counts the filled chunks at the front of s.chunks. A slot is kept only by ++used, so a view
    // that writes nothing or fails leaves its slot to the next: if the second of three views is
    // silent, the third overwrites slot 1 and two chunks are sent.
    size_t used = 0;
    double now = Time();
    for (size_t i = 0; i < views_.size(); ++i) {
        // Copied rather than bound by reference, since a serializer may register views and make
        // views_ reallocate.
        auto [id, view] = views_[i];
        // A view without observers writes nothing, and an empty chunk is not sent.
        if (!isMine(*view) || !view->isActiveAndEnabled()) continue;
        if (used == s.chunks.size()) {
            if (spareChunks_.empty()) s.chunks.emplace_back();
            else {
                s.chunks.push_back(std::move(spareChunks_.back()));
                spareChunks_.pop_back();
            }
        }
        auto& chunk = s.chunks[used];
        chunk.viewId = id;
        chunk.data.clear();
        WireWriter w(chunk.data);
        NetStream stream(w);
        NetMessageInfo info{LocalPlayer(), localActor_, now, view};
        uint32_t changes = viewsChanged_;
        view->serialize(stream, info);
        // With ids 3, 5 and 9, suppose view 5 removes 3. The table is then 5, 9, upper_bound gives
        // index 1, i becomes 0 and ++i moves on to 9; without this, i would go to 2 and skip 9.
        if (viewsChanged_ != changes) {
            // A serializer made or removed views: go on with the first id after this one, as a walk over a map
            // would (the loop's ++i steps onto it; from 0 the unsigned - 1 wraps and ++i brings it back).
            auto after = std::upper_bound(views_.begin(), views_.end(), id,
                                          [](int v, const auto& e) { return v < e.first; });
            i = static_cast<size_t>(after - views_.begin()) - 1;
        }
        if (!w.ok()) {
            if (!view->streamErrorLogged) Log::Warning("State of view {} not sent: {}", id, w.error());
            view->streamErrorLogged = true;
            continue;
        }
        if (!chunk.data.empty()) ++used;
    }
    // Chunks not used this time keep their buffers for the next.
    while (s.chunks.size() > used) {
        spareChunks_.push_back(std::move(s.chunks.back()));
        s.chunks.pop_back();
    }
    if (used == 0) return;
    // Incremented before use, so the first update is number 1; the receiver keeps 0 for a sender
    // it has not heard yet. A number lost to a failed encoding does no harm, as gaps are accepted.
    s.seq = ++streamSeq_;
    s.sentTime = now;
    std::string error;
    if (!encodeMessage(streamMessage_, streamBytes_, error)) {
        Log::Warning("State stream not sent: {}", error);
        return;
    }
    // Goes straight to the transport and not through queue(), so transport_ must be set when this
    // runs.
    transport_->send(streamBytes_, NetChannel::Stream);
}

void NetClient::onStream(const StreamView& m) {
    if (!room_) return;
    // Only the newest update counts: an older one arriving late is stale.
    auto known = std::find_if(lastStreamSeq_.begin(), lastStreamSeq_.end(),
                              [&](const auto& e) { return e.first == m.sender; });
    uint32_t& last = known != lastStreamSeq_.end() ? known->second : lastStreamSeq_.emplace_back(m.sender, 0).second;
    // The signed difference survives wrap-around: after 0xFFFFFFFF, number 1 gives 2 and is taken,
    // while 5 after 7 gives -2 and is dropped. A repeat gives 0 and is dropped too.
    if (last != 0 && static_cast<int32_t>(m.seq - last) <= 0) return;
    last = m.seq;
    for (auto& chunk : m.chunks) {
        NetView* view = findView(chunk.viewId);
        // State for a view run here is ignored, or it would overwrite what this client is itself
        // sending out.
        if (!view || isMine(*view)) continue;
        // Every value is checked before the object reads any: a malformed update is dropped whole.
        WireReader r(chunk.data);
        size_t n = 0;
        // The pass also counts the values, and that count is handed to the NetStream below.
        for (; r.ok() && !r.atEnd(); ++n) r.skipValue(streamScratch_);
        std::string problem;
        if (!r.ok()) problem = r.error();
        NetMessageInfo info{player(m.sender), m.sender, m.sentTime, view};
        if (problem.empty()) {
            NetStream stream(chunk.data, n);
            view->serialize(stream, info);
            if (!stream.ok()) problem = stream.error();
            else if (stream.unread()) problem = std::to_string(stream.unread()) + " values left unread";
        }
        // Logged once per view, because updates arrive many times a second and would repeat the
        // same warning.
        if (!problem.empty() && !view->streamErrorLogged) {
            Log::Warning("State stream of '{}' (view {}) dropped: {}", view->gameObject().name, chunk.viewId, problem);
            view->streamErrorLogged = true;
        }
    }
}

}  // namespace bw
