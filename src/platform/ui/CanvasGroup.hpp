#pragma once
#include "platform/engine/Component.hpp"

namespace bw {

class GameObject;

// Fades and locks a whole branch of widgets: the alphas of the groups above a widget multiply, and a group
// that is not interactable (or does not block touches) makes everything under it so. A group with
// `ignoreParentGroups` starts the chain afresh.
class CanvasGroup : public Component {
public:
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    float alpha() const { return alpha_; }
    void setAlpha(float a);

    // What the groups from `o` up to its canvas make of it.
    struct Effect {
        float alpha = 1;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static Effect effectOn(const GameObject& o);
    // One group's part, folded into what the groups above gave.
    Effect apply(Effect above) const;

    void Deserialize(const FieldReader& f) override;

private:
    float alpha_ = 1;
};

}  // namespace bw
