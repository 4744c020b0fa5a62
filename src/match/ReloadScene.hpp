#pragma once
#include "platform/engine/Component.hpp"

namespace bw {

// The scene "ReloadScene": when it starts it loads, through the multiplayer service, the scene named by the
// device setting "LoadScene" (how a single-play match starts again from its own arena).
class ReloadScene : public Component {
public:
    static constexpr const char* kSetting = "LoadScene";

protected:
    void Start() override;
};

}  // namespace bw
