#pragma once

#include "platform/engine/Component.hpp"

namespace bw {

// The main menu's play button: single play in the survival arena. One press per visit of the menu.
class SinglePlayButton : public Component {
protected:
    void Awake() override;

private:
    void OnClick();
};

}  // namespace bw
