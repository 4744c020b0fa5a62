/*
 * Works out how faded, locked or touch-transparent a widget is from the groups on it and above it.
 * effectOn gathers the groups on the way up and folds them on the way down through apply; nothing
 * is cached, so a changed group counts at the next call.
 */
#include "platform/ui/CanvasGroup.hpp"

#include <cmath>
#include <vector>

#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"

namespace bw {

// NaN or infinity becomes fully opaque, so it can't spread through the product in apply.
void CanvasGroup::setAlpha(float a) { alpha_ = std::isfinite(a) ? Mathf::Clamp01(a) : 1.0f; }

CanvasGroup::Effect CanvasGroup::apply(Effect above) const {
    // A disabled group is skipped entirely, its `ignoreParentGroups` included.
    if (!enabled()) return above;
    Effect e = ignoreParentGroups ? Effect{} : above;
    e.alpha *= alpha_;
    e.interactable = e.interactable && interactable;
    e.blocksRaycasts = e.blocksRaycasts && blocksRaycasts;
    return e;
}

CanvasGroup::Effect CanvasGroup::effectOn(const GameObject& o) {
    // Applied from the top down, so a group that ignores its parents drops only what lies above it.
    std::vector<const CanvasGroup*> chain;
    for (const GameObject* p = &o; p; p = p->parent())
        if (const auto* g = p->GetComponent<CanvasGroup>()) chain.push_back(g);
    Effect e;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) e = (*it)->apply(e);
    return e;
}

void CanvasGroup::Deserialize(const FieldReader& f) {
    float a = alpha_;
    if (f.read("alpha", a)) setAlpha(a);
    BW_READ_FIELDS(f, interactable, blocksRaycasts, ignoreParentGroups);
}

}  // namespace bw
