/*
 * Computes a widget's rectangle from its parent's: the anchors' spread plus `sizeDelta` gives the
 * size, and the pivot decides where that size sits.
 */
#include "platform/ui/RectTransform.hpp"

#include "platform/engine/FieldReader.hpp"

namespace bw {

UiRect RectTransform::rectIn(const UiRect& parent) const {
    Vector2 ps = parent.size();
    Vector2 aMin{parent.min.x + anchorMin.x * ps.x, parent.min.y + anchorMin.y * ps.y};
    Vector2 aMax{parent.min.x + anchorMax.x * ps.x, parent.min.y + anchorMax.y * ps.y};
    Vector2 size = aMax - aMin + sizeDelta;
    Vector2 at{aMin.x + (aMax.x - aMin.x) * pivot.x + anchoredPosition.x,
               aMin.y + (aMax.y - aMin.y) * pivot.y + anchoredPosition.y};
    // In a parent 1000 wide from 0, with anchors 0 and 1, pivot 0.5 and sizeDelta -40, the size is
    // 960 and the pivot lies at 500, so the widget spans 20 to 980.
    Vector2 mn{at.x - pivot.x * size.x, at.y - pivot.y * size.y};
    return {mn, mn + size};
}

void RectTransform::Deserialize(const FieldReader& f) {
    Vector2 anchor;
    // A shorthand for both anchors, read first so that an explicit anchorMin or anchorMax
    // overrides it.
    if (f.read("anchor", anchor)) anchorMin = anchorMax = anchor;
    BW_READ_FIELDS(f, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
}

}  // namespace bw
