/*
 * Reads a sprite's drawing settings from its fields.
 */
#include "platform/anim/SpriteRenderer.hpp"

#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/ui/ColorField.hpp"

namespace bw {

void SpriteRenderer::Deserialize(const FieldReader& f) {
    f.read("sprite", sprite);
    readColor(f, "color", color, gameObject().name);
    BW_READ_FIELDS(f, flipX, flipY);
    f.read("sortingLayer", sortingLayerName);
    f.read("sortingOrder", sortingOrder);
    // The default only gives read a target; without an "enabled" field the component's state is
    // left alone.
    bool on = true;
    if (f.read("enabled", on)) setEnabled(on);
}

}  // namespace bw
