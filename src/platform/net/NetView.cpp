/*
 * Ties a game object to its network id and carries its remote calls and state stream. The id has
 * to be set, by Deserialize() or setIdentity(), before Awake() registers the view with the client;
 * OnDestroy() takes it out again. Outgoing calls go to the client, and incoming ones run the
 * handlers that components added with addHandler().
 */
#include "platform/net/NetView.hpp"

#include <algorithm>

#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/net/NetCatalogue.hpp"
#include "platform/net/NetClient.hpp"

namespace bw {

NetClient& NetView::client() const {
    // Looked up on first use and kept for later calls.
    if (!client_) client_ = &NetClient::of(app());
    return *client_;
}

bool NetView::IsMine() const { return client().isMine(*this); }

NetPlayer* NetView::Owner() const { return owner_ ? client().player(owner_) : nullptr; }

// Owner 0 is the room itself, and its objects are controlled by the current master client.
NetPlayer* NetView::Controller() const { return owner_ ? Owner() : client().MasterClient(); }

void NetView::Deserialize(const FieldReader& fields) {
    int id = 0;
    if (fields.read("viewID", id)) viewId_ = id;
}

void NetView::setIdentity(int viewId, int owner, int creator, bool instantiated, std::string prefab) {
    viewId_ = viewId;
    owner_ = owner;
    creator_ = creator;
    instantiated_ = instantiated;
    prefab_ = std::move(prefab);
}

void NetView::Awake() {
    if (registered_) return;
    if (viewId_ <= 0) {
        Log::Warning("NetView on '{}' has no view id", gameObject().name);
        return;
    }
    // Only a warning: a scene view with id 500 is still registered, though the range ends at 499.
    if (!instantiated_ && viewId_ >= kFirstRoomObjectViewId)
        Log::Warning("Scene view id {} of '{}' is outside the scene range 1..{}", viewId_, gameObject().name,
                     kFirstRoomObjectViewId - 1);
    client().registerView(*this);
}

void NetView::OnDestroy() {
    if (registered_) client().unregisterView(*this);
}

void NetView::sendCall(std::string_view name, RpcTarget target, std::span<const WireValue> args) {
    client().sendCall(*this, name, target, args);
}

bool NetView::addHandler(std::string_view name, Component* component, std::vector<WireType> types, bool withInfo,
                         std::function<void(std::span<const WireValue>, const NetMessageInfo&)> invoke) {
    if (!component || &component->gameObject() != &gameObject()) {
        Log::Error("Remote call handler \"{}\" refused: its component is not on '{}'", name, gameObject().name);
        return false;
    }
    if (const NetCatalogue* cat = client().catalogue()) {
        std::string err = cat->checkHandler(name, types, withInfo);
        if (!err.empty()) {
            Log::Error("Remote call handler on '{}' refused: {}", gameObject().name, err);
            return false;
        }
    }
    // Dead handlers are cleared only while no call is being dispatched. Erasing during one would
    // shift the indexes dispatchCall() walks and could free the handler it is running.
    if (dispatching_ == 0) std::erase_if(handlers_, [](const auto& h) { return !h->life->alive; });
    // One component cannot take the same name twice, but several components on the object can, and
    // a call then runs each of them.
    for (auto& h : handlers_)
        if (h->component == component && h->name == name && h->life->alive) {
            Log::Warning("Remote call handler \"{}\" registered twice on '{}'; the first stays", name,
                         gameObject().name);
            return false;
        }
    handlers_.push_back(std::make_unique<Handler>(Handler{std::string(name), component, component->life(),
                                                          std::move(types), withInfo, std::move(invoke)}));
    return true;
}

bool NetView::hasHandler(std::string_view name) const {
    return std::any_of(handlers_.begin(), handlers_.end(),
                       [&](const auto& h) { return h->name == name && h->life->alive; });
}

void NetView::dispatchCall(std::string_view name, std::span<const WireValue> args, const NetMessageInfo& info) {
    bool found = false;
    ++dispatching_;
    // A handler may add others while it runs. The index survives the vector growing, and h stays
    // valid because each Handler has its own allocation.
    for (size_t i = 0; i < handlers_.size(); ++i) {
        Handler& h = *handlers_[i];
        if (h.name.size() != name.size() || h.name != name || !h.life->alive) continue;
        // Set before the types are compared, so a mismatch logs its own warning and not the one
        // about a missing handler.
        found = true;
        bool match = h.types.size() == args.size();
        // Runs only when the counts are equal, which keeps h.types[k] in range. Types must match
        // exactly; nothing is converted.
        for (size_t k = 0; match && k < args.size(); ++k) match = args[k].type() == h.types[k];
        if (!match) {
            Log::Warning("Remote call \"{}\" on '{}' (view {}) dropped: it carries ({}), the handler takes ({})", name,
                         gameObject().name, viewId_, wireTypeList(wireTypesOf(args)), wireTypeList(h.types));
            continue;
        }
        h.invoke(args, info);
    }
    --dispatching_;
    if (!found)
        Log::Warning("Remote call \"{}\" dropped: '{}' (view {}) has no handler of that name", name, gameObject().name,
                     viewId_);
}

// Observers run in component order on both the writing and the reading side, and the values do not
// say whose they are, so that order has to agree between peers. After a failed read the remaining
// observers still run, but their reads fail too.
bool NetView::serialize(NetStream& stream, const NetMessageInfo& info) {
    auto& comps = gameObject().components();
    for (size_t i = 0; i < comps.size(); ++i) {
        // The type first: it lies in the component itself, its liveness a pointer away (most are no observers).
        Component* c = comps[i].get();
        auto* o = componentAs<NetStreamObserver>(c);
        if (o && c->alive()) o->OnSerializeNetworkView(stream, info);
    }
    return stream.ok();
}

}  // namespace bw
