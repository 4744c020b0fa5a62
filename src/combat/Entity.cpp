#include "combat/Entity.hpp"

#include "arena/CyclicSpace.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"

namespace bw {

void Entity::Awake() {
    // NET: pView = gameObject().GetComponent<NetView>();
}

bool Entity::wrapsItself() const {
    // NET: master client only
    return true;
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
