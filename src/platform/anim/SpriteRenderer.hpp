#pragma once
#include <string>

#include "platform/engine/Component.hpp"
#include "platform/ui/Color.hpp"

namespace bw {

// Draws one sprite at its object. The sprite is a name in the art tables; headless only the settings are kept.
class SpriteRenderer : public Component {
public:
    std::string sprite;
    Color color{};
    bool flipX = false;
    bool flipY = false;
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;

    void Deserialize(const FieldReader& f) override;
};

}  // namespace bw
