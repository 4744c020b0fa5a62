/*
 * Keeps the state of each animation layer and a list of float parameters, without drawing
 * anything. Play and PlayFromStart both go through layer, which adds missing layers, and enter,
 * which stamps the game time and counts the change. The const getters add nothing and answer with
 * an empty state or 0 for a layer that doesn't exist.
 */
#include "platform/anim/Animator.hpp"

#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"

namespace bw {

namespace {
constexpr int kMaxLayers = 32;
const std::string kNoState;
}  // namespace

void Animator::Deserialize(const FieldReader& f) {
    f.read("speed", speed);
    int layers = 0;
    // A count out of range is reported and leaves the layers as they were, so layers_[0] below
    // exists in either case.
    if (f.read("layers", layers)) {
        if (layers < 1 || layers > kMaxLayers) Log::Warning("Animator '{}': layers must be 1..{}", gameObject().name, kMaxLayers);
        else layers_.resize(static_cast<size_t>(layers));
    }
    std::string initial;
    // Set without enter, so the default state counts as no change and its start time stays as it
    // was. A later Play of the same state does nothing.
    if (f.read("defaultState", initial)) layers_[0].state = initial;
}

Animator::Layer* Animator::layer(int index) {
    if (index < 0 || index >= kMaxLayers) {
        Log::Warning("Animator '{}': no layer {}", gameObject().name, index);
        return nullptr;
    }
    // Growing can move the layers in memory, so the returned pointer holds only until the next
    // call that adds one.
    if (static_cast<size_t>(index) >= layers_.size()) layers_.resize(static_cast<size_t>(index) + 1);
    return &layers_[static_cast<size_t>(index)];
}

void Animator::enter(Layer& l, std::string_view state) {
    l.state.assign(state);
    l.startedAt = app().time().time;
    ++l.changes;
}

void Animator::Play(std::string_view state, int index) {
    Layer* l = layer(index);
    if (!l || l->state == state) return;
    enter(*l, state);
}

void Animator::PlayFromStart(std::string_view state, int index) {
    if (Layer* l = layer(index)) enter(*l, state);
}

// Returns a reference, so the empty answer has to be a string that outlives the call: kNoState.
const std::string& Animator::currentState(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= layers_.size()) return kNoState;
    return layers_[static_cast<size_t>(index)].state;
}

double Animator::stateStartTime(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= layers_.size()) return 0;
    return layers_[static_cast<size_t>(index)].startedAt;
}

int Animator::stateChanges(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= layers_.size()) return 0;
    return layers_[static_cast<size_t>(index)].changes;
}

int Animator::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name) return static_cast<int>(i);
    return -1;
}

// The id is the index in parameters_. Entries are only appended, which keeps ids handed out
// earlier valid.
int Animator::ParameterId(std::string_view name) {
    if (int id = FindParameter(name); id >= 0) return id;
    parameters_.push_back({std::string(name), 0});
    return static_cast<int>(parameters_.size()) - 1;
}

void Animator::SetFloat(int id, float value) {
    if (id < 0 || static_cast<size_t>(id) >= parameters_.size()) {
        Log::Warning("Animator '{}': no parameter {}", gameObject().name, id);
        return;
    }
    parameters_[static_cast<size_t>(id)].value = value;
}

float Animator::GetFloat(int id) const {
    if (id < 0 || static_cast<size_t>(id) >= parameters_.size()) return 0;
    return parameters_[static_cast<size_t>(id)].value;
}

}  // namespace bw
