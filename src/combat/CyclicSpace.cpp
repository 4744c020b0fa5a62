#include "combat/CyclicSpace.hpp"

#include "platform/engine/App.hpp"

namespace bw {

namespace {
struct CyclicSpaceState {
    Ref<CyclicSpace> instance;
};
}  // namespace

CyclicSpace* CyclicSpace::Instance() {
    App* app = App::currentOrNull();
    return app ? app->state<CyclicSpaceState>().instance.get() : nullptr;
}

void CyclicSpace::Deserialize(const FieldReader& f) {
    f.read("mapEdgeLeft", mapEdgeLeft);
    f.read("mapEdgeRight", mapEdgeRight);
}

void CyclicSpace::Awake() {
    app().state<CyclicSpaceState>().instance = this;
    if (!hasEdges()) Log::Error("CyclicSpace '{}': both edge markers are needed; nothing will wrap", gameObject().name);
    else if (leftX() >= rightX()) Log::Error("CyclicSpace '{}': the left edge must lie left of the right edge", gameObject().name);
}

void CyclicSpace::OnDestroy() {
    auto& st = app().state<CyclicSpaceState>();
    if (st.instance.get() == this) st.instance.reset();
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
