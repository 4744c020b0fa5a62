#include "platform/ui/Graphic.hpp"

#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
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
}

}  // namespace bw
