#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.hpp"

namespace bw {

class Animator;
class GameObject;

// The arena camera's animation layers as the soldier drives them (2 hit shake, 3 blow, 4 recoil, 5 flash
// tint, ...). It keeps the state each layer was last told to play and how often, so headless runs can be
// checked, and passes every request on to the camera's animator when the camera has one.
class CameraAnimations : public Component {
public:
    // The component on `camera`, added when the camera has none yet.
    static CameraAnimations* of(GameObject& camera);

    // Starts the state over on the layer, as the camera's clips are short one-shots.
    void Play(std::string_view state, int layer);

    // The state the layer was last told to play; empty before the first request.
    const std::string& currentState(int layer) const;
    // How many requests the layer has had.
    int plays(int layer) const;
    // How many requests for `state` the layer has had.
    int plays(std::string_view state, int layer) const;

protected:
    void Awake() override;

private:
    struct Layer {
        std::string state;
        int plays = 0;
        std::vector<std::pair<std::string, int>> counts;
    };
    Layer* layer(int index);

    std::vector<Layer> layers_;
    Animator* animator_ = nullptr;
};

}  // namespace bw
