/*
 * Gives arena actors their network view, edge wrap and placement. Update asks wrapsItself first
 * and, if allowed, EdgeWrap moves the object by way of CyclicSpace.
 */
#include "combat/Entity.hpp"

#include <cstring>

#include "combat/CyclicSpace.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetView.hpp"

namespace bw {

void Entity::Awake() { pView = gameObject().GetComponent<NetView>(); }

void Entity::placeAt(Vector3 world) {
    // The same local position Transform::setPosition would write, compared bit for bit.
    Transform& t = transform();
    const Transform* parent = t.parent();
    const Vector3 local = parent ? parent->InverseTransformPoint(world) : world;
    const Vector3 now = t.localPosition();
    if (std::memcmp(&local, &now, sizeof local) != 0) t.setLocalPosition(local);
}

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
    // wrapX returns x itself inside the edges, so an exact comparison is enough to skip the hooks
    // and the write.
    if (nx == p.x) return;
    beforeEdgeWrap();
    transform().setPosition({nx, p.y, p.z});
    // With edges at -20 and 20, x 20.5 becomes -19.5 and the hook receives -40.
    afterEdgeWrap(nx - p.x);
}

}  // namespace bw
