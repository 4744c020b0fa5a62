#pragma once
#include <vector>

#include "platform/engine/Component.hpp"

namespace bw {

class SpriteRenderer;

// A scene decoration that cross-fades two groups of pictures (day and night signs, a lit and an unlit window
// row), showing each group's own objects with it. The scene starts it (an animation event, a control).
class SwitchGroupObjects : public Component {
public:
    std::vector<SpriteRenderer*> GroupOne, GroupTwo;
    std::vector<GameObject*> GroupOne_ObjectsSetActive, GroupTwo_ObjectsSetActive;
    int switchingOnGroup = 1;  // the group to bring in: 1 or 2
    float speed = 0.1f;        // alpha per physics step
    bool canSwitching = true;

    Routine Switching();

    void Deserialize(const FieldReader& f) override;
};

}  // namespace bw
