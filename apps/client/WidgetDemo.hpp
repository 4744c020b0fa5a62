#pragma once
#include <cstdint>

#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"

namespace bw {

class App;
class Image;
class Text;

// The widget showcase over the arena (`--widget-demo`, the prefab "WidgetDemo"): its buttons, slider and
// toggle write what they did into its texts, the health bar and the cool-down sweep run on their own, and
// one button is held down from the start, so a single screenshot shows every widget state.
class WidgetDemo : public Component {
public:
    static void show(App& app);

protected:
    void Start() override;
    void Update() override;

private:
    static constexpr int64_t kHeldFinger = 9001;
    Ref<Image> health_, cooldown_;
    Ref<Text> clicks_, music_, sound_;
    int clickCount_ = 0;
};

}  // namespace bw
