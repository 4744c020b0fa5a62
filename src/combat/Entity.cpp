#include "combat/Entity.hpp"

#include "combat/CyclicSpace.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetView.hpp"

namespace bw {

void Entity::Awake() { pView = gameObject().GetComponent<NetView>(); }

bool Entity::wrapsItself() const {
    // Outside any room this device runs everything itself.
    const NetClient& client = NetClient::of(app());
    return !client.InRoom() || client.IsMasterClient();
}

void Entity::Update() {
    if (wrapsItself()) EdgeWrap();
}

void Entity::EdgeWrap() {
    CyclicSpace* cs = CyclicSpace::Instance();
    if (!cs) return;
    Vector3 p = transform().position();
    float nx = cs->wrapX(p.x);
    if (nx == p.x) return;
    beforeEdgeWrap();
    transform().setPosition({nx, p.y, p.z});
    afterEdgeWrap(nx - p.x);
}

}  // namespace bw
