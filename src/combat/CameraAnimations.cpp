/*
 * Records each accepted request per layer before passing it to the animator, so the counters work
 * the same on a camera that has none. CameraFollow polls those counters to notice a new request
 * and computes the shake itself. Play grows the layer list on demand, while the queries leave it
 * alone and answer empty or zero for a layer not there yet.
 */
#include "combat/CameraAnimations.hpp"

#include "platform/anim/Animator.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"

namespace bw {

namespace {
constexpr int kMaxLayers = 32;
// currentState returns a reference, so a layer without requests needs a string that outlives the
// call.
const std::string kNoState;
}  // namespace

CameraAnimations* CameraAnimations::of(GameObject& camera) {
    if (auto* c = camera.GetComponent<CameraAnimations>()) return c;
    return camera.AddComponent<CameraAnimations>();
}

void CameraAnimations::Awake() { animator_ = gameObject().GetComponent<Animator>(); }

CameraAnimations::Layer* CameraAnimations::layer(int index) {
    if (index < 0 || index >= kMaxLayers) {
        Log::Warning("CameraAnimations: no layer {}", index);
        return nullptr;
    }
    // Index 5 on an empty list makes six layers, 0 to 4 still without requests. Growing may move
    // them all, so earlier Layer pointers must not be kept.
    if (static_cast<size_t>(index) >= layers_.size()) layers_.resize(static_cast<size_t>(index) + 1);
    return &layers_[static_cast<size_t>(index)];
}

void CameraAnimations::Play(std::string_view state, int index) {
    Layer* l = layer(index);
    if (!l) return;
    l->state.assign(state);
    ++l->plays;
    bool known = false;
    for (auto& [name, n] : l->counts)
        if (name == state) {
            ++n;
            known = true;
            break;
        }
    if (!known) l->counts.emplace_back(std::string(state), 1);
    if (animator_) animator_->PlayFromStart(state, index);
}

const std::string& CameraAnimations::currentState(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= layers_.size()) return kNoState;
    return layers_[static_cast<size_t>(index)].state;
}

int CameraAnimations::plays(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= layers_.size()) return 0;
    return layers_[static_cast<size_t>(index)].plays;
}

int CameraAnimations::plays(std::string_view state, int index) const {
    if (index < 0 || static_cast<size_t>(index) >= layers_.size()) return 0;
    for (auto& [name, n] : layers_[static_cast<size_t>(index)].counts)
        if (name == state) return n;
    return 0;
}

}  // namespace bw
