#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.hpp"
#include "platform/engine/Recycler.hpp"

namespace bw {

// The animation state machine of an object. Headless it records which state each layer is in and since
// when; the client draws the matching clips.
class Animator : public Component {
public:
    float speed = 1.0f;

    // Switches the layer to the state. Playing the state the layer is already in changes nothing.
    void Play(std::string_view state, int layer = 0);
    // Starts the state over even when the layer is already in it.
    void PlayFromStart(std::string_view state, int layer = 0);

    // The layer's current state; empty when nothing was played on it.
    const std::string& currentState(int layer = 0) const;
    bool IsInState(std::string_view state, int layer = 0) const { return currentState(layer) == state; }
    // Game time at which the layer entered its current state.
    double stateStartTime(int layer = 0) const;
    // How many times a layer changed state (or was started over).
    int stateChanges(int layer = 0) const;
    int layerCount() const { return static_cast<int>(layers_.size()); }

    // Float parameters the clips blend by. A caller resolves a name once (adding the parameter, at 0, when
    // new) and sets and reads it by the id from then on.
    int ParameterId(std::string_view name);
    void SetFloat(int id, float value);
    // 0 for an id this animator did not hand out.
    float GetFloat(int id) const;
    // By name, for the rare caller: -1 when there is no such parameter.
    int FindParameter(std::string_view name) const;

    void Deserialize(const FieldReader& f) override;

private:
    struct Layer {
        std::string state;
        double startedAt = 0;
        int changes = 0;
    };
    Layer* layer(int index);
    void enter(Layer& l, std::string_view state);

    // Recycled with the component: an animated spark or number made mid-fight takes nothing from the heap.
    std::vector<Layer, RecyclingAllocator<Layer>> layers_ = std::vector<Layer, RecyclingAllocator<Layer>>(1);
    struct Parameter {
        std::string name;
        float value = 0;
    };
    std::vector<Parameter> parameters_;
};

}  // namespace bw
