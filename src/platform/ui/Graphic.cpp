/*
 * Holds what drawn widgets share: a colour, an optional tint from a control, and the touch
 * settings. Selectable sets the link through setTintedBy, and drawColor asks it for its state
 * colour at each call, so `color` itself is never altered by a press.
 */
#include "platform/ui/Graphic.hpp"

#include <vector>

#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/ColorField.hpp"
#include "platform/ui/Selectable.hpp"

namespace bw {

Color Graphic::drawColor() const {
    const Selectable* s = tintedBy_.get();
    if (!s) return color;
    Color t = s->stateColor();
    return {color.r * t.r, color.g * t.g, color.b * t.b, color.a * t.a};
}

void Graphic::setTintedBy(Selectable* s) { tintedBy_ = s; }

void Graphic::Deserialize(const FieldReader& f) {
    readColor(f, "color", color, gameObject().name);
    f.read("raycastTarget", raycastTarget);
    if (const std::vector<float>* read = readNumbers(f, "raycastPadding")) {
        const std::vector<float>& pad = *read;
        // Unity's order: left, bottom, right, top.
        if (pad.size() == 4) raycastPadding = {pad[0], pad[3], pad[2], pad[1]};
        else Log::Warning("{}: raycastPadding must be [left, bottom, right, top]", gameObject().name);
    }
}

}  // namespace bw
