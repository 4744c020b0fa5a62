#include "platform/ui/Text.hpp"

#include <vector>

#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"

namespace bw {

void Text::Deserialize(const FieldReader& f) {
    f.read("text", text);
    std::vector<float> c;
    if (f.read("color", c)) {
        if (c.size() == 3 || c.size() == 4) color = {c[0], c[1], c[2], c.size() == 4 ? c[3] : 1.0f};
        else Log::Warning("Text '{}': color must be [r, g, b] or [r, g, b, a]", gameObject().name);
    }
}

}  // namespace bw
