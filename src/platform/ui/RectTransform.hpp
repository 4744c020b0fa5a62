#pragma once
#include "platform/engine/Component.hpp"
#include "platform/engine/Math.hpp"

namespace bw {

// An upright rectangle in window pixels or canvas units; y grows downward, like the screen.
struct UiRect {
    Vector2 min{}, max{};
    Vector2 size() const { return max - min; }
    Vector2 center() const { return (min + max) * 0.5f; }
    bool contains(Vector2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    constexpr bool operator==(const UiRect&) const = default;
};

// A widget's placement inside its parent's rectangle, in canvas units (y down, (0, 0) the parent's top-left).
// The anchors are fractions of the parent: equal anchors pin the widget to one point of the parent (a
// corner, an edge's middle), split anchors stretch it with the parent. `pivot` is the point of the widget,
// as a fraction of its own size, that sits at the anchor plus `anchoredPosition`; scaling the object's
// transform scales the widget about it.
class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{};
    Vector2 sizeDelta{100, 100};  // the size beyond what the anchors' spread gives

    // This widget's rectangle inside a parent rectangle, in the parent's units, before the object's scale.
    UiRect rectIn(const UiRect& parent) const;

    void Deserialize(const FieldReader& f) override;
};

}  // namespace bw
