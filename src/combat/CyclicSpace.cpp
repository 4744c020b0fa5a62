#include "combat/CyclicSpace.hpp"

#include "platform/engine/App.hpp"

namespace bw {

void CyclicSpace::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, mapEdgeLeft, mapEdgeRight);
}

void CyclicSpace::Awake() {
    bindInstance(app(), *this, this);
    if (!hasEdges()) Log::Error("CyclicSpace '{}': both edge markers are needed; nothing will wrap", gameObject().name);
    else if (leftX() >= rightX()) Log::Error("CyclicSpace '{}': the left edge must lie left of the right edge", gameObject().name);
}

void CyclicSpace::OnDestroy() {
    unbindInstance(app(), this);
}

float CyclicSpace::wrapX(float x) const {
    if (!hasEdges()) return x;
    float left = leftX(), right = rightX();
    if (left >= right) return x;
    if (x > right) return left + (x - right);
    if (x < left) return right + (x - left);
    return x;
}

}  // namespace bw
