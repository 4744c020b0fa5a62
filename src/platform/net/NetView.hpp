#pragma once
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/Component.hpp"
#include "platform/net/NetStream.hpp"
#include "platform/net/NetTypes.hpp"
#include "platform/net/WireValue.hpp"

namespace bw {

class NetClient;
class NetPlayer;

namespace detail {
template <class... A>
constexpr bool lastIsMessageInfo() {
    if constexpr (sizeof...(A) == 0) return false;
    else return std::is_same_v<std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>, const NetMessageInfo&>;
}
template <class Tuple, size_t... I>
std::vector<WireType> wireTypes(std::index_sequence<I...>) {
    return {WireTypeOf<std::tuple_element_t<I, Tuple>>::value...};
}
template <class Tuple, bool WithInfo, class C, class F, size_t... I>
void invokeHandler(C* c, F fn, std::span<const WireValue> args, const NetMessageInfo& info,
                   std::index_sequence<I...>) {
    if constexpr (WithInfo) (c->*fn)(*args[I].template get<std::tuple_element_t<I, Tuple>>()..., info);
    else (c->*fn)(*args[I].template get<std::tuple_element_t<I, Tuple>>()...);
}
}  // namespace detail

// The network identity of an object: its view id, its owner (a player, or the room), and the remote-call
// handlers of its components. Scene objects carry an authored "viewID"; objects made with
// NetClient::Instantiate get theirs from their creator.
class NetView : public Component {
public:
    int ViewID() const { return viewId_; }
    int OwnerActorNr() const { return owner_; }
    int CreatorActorNr() const { return creator_; }
    bool IsRoomView() const { return owner_ == 0; }
    bool IsSceneView() const { return !instantiated_; }
    // Owned by the local player, or a room object while this client is the master client.
    bool IsMine() const;
    // The owning player; null for room objects and when the owner is not in the room.
    NetPlayer* Owner() const;
    // Who runs the object now: its owner, or the master client for room objects.
    NetPlayer* Controller() const;

    // Registers `fn` of `component` (a component of this object) as the handler of the remote call `name`. Its
    // parameters are the call's wire types in order, optionally followed by `const NetMessageInfo&`. Checked
    // against the game's catalogue: a name or signature that does not match is logged as an error and refused.
    template <class C, class... A>
    bool registerCall(std::string_view name, C* component, void (C::*fn)(A...)) {
        constexpr bool withInfo = detail::lastIsMessageInfo<A...>();
        constexpr size_t n = sizeof...(A) - (withInfo ? 1 : 0);
        using Tuple = std::tuple<std::remove_cvref_t<A>...>;
        static_assert(n == 0 || ([]<size_t... I>(std::index_sequence<I...>) {
                          return (WireScalar<std::tuple_element_t<I, Tuple>> && ...);
                      })(std::make_index_sequence<n>{}),
                      "remote-call parameters must be wire types");
        auto invoke = [component, fn](std::span<const WireValue> args, const NetMessageInfo& info) {
            detail::invokeHandler<Tuple, withInfo>(component, fn, args, info, std::make_index_sequence<n>{});
        };
        return addHandler(name, component, detail::wireTypes<Tuple>(std::make_index_sequence<n>{}), withInfo,
                          std::move(invoke));
    }

    // Sends a remote call to this object on the peers `target` names. "To all" runs here at once.
    template <class... A>
    void RPC(std::string_view name, RpcTarget target, A&&... args) {
        const std::array<WireValue, sizeof...(A)> values{WireValue(std::forward<A>(args))...};
        sendCall(name, target, values);
    }
    void sendCall(std::string_view name, RpcTarget target, std::span<const WireValue> args);

    void Deserialize(const FieldReader& fields) override;

    // Used by the network client.
    void dispatchCall(std::string_view name, std::span<const WireValue> args, const NetMessageInfo& info);
    bool hasHandler(std::string_view name) const;
    // Writes (owner) or reads (others) every observing component's part of the stream, in component order.
    bool serialize(NetStream& stream, const NetMessageInfo& info);
    void setIdentity(int viewId, int owner, int creator, bool instantiated, std::string prefab);
    void detachFromClient() { registered_ = false; }
    bool registered() const { return registered_; }
    const std::string& prefabName() const { return prefab_; }
    bool streamErrorLogged = false;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    friend class NetClient;
    struct Handler {
        std::string name;
        const Component* component;
        std::shared_ptr<ObjectLife> life;
        std::vector<WireType> types;
        bool withInfo;
        std::function<void(std::span<const WireValue>, const NetMessageInfo&)> invoke;
    };
    bool addHandler(std::string_view name, Component* component, std::vector<WireType> types, bool withInfo,
                    std::function<void(std::span<const WireValue>, const NetMessageInfo&)> invoke);
    NetClient& client() const;

    mutable NetClient* client_ = nullptr;  // the App's client outlives its objects
    int viewId_ = 0;
    int owner_ = 0;
    int creator_ = 0;
    bool instantiated_ = false;
    bool registered_ = false;
    std::string prefab_;
    std::vector<std::unique_ptr<Handler>> handlers_;  // each stays put while a handler registers another
    int dispatching_ = 0;
};

}  // namespace bw
