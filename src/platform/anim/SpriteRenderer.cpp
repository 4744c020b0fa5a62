#include "platform/anim/SpriteRenderer.hpp"

#include <vector>

#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"

namespace bw {

void SpriteRenderer::Deserialize(const FieldReader& f) {
    f.read("sprite", sprite);
    std::vector<float> c;
    if (f.read("color", c)) {
        if (c.size() == 3 || c.size() == 4) color = {c[0], c[1], c[2], c.size() == 4 ? c[3] : 1.0f};
        else Log::Warning("SpriteRenderer '{}': color must be [r, g, b] or [r, g, b, a]", gameObject().name);
    }
    f.read("flipX", flipX);
    f.read("flipY", flipY);
    f.read("sortingLayer", sortingLayerName);
    f.read("sortingOrder", sortingOrder);
    bool on = true;
    if (f.read("enabled", on)) setEnabled(on);
}

}  // namespace bw
