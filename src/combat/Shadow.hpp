#pragma once
#include <string_view>

#include "platform/engine/Component.hpp"

namespace bw {

class SpriteRenderer;

// The soldier's shadow: lighter on the bright maps, and faded by the body's animations through
// `colorAlphaMultiplier`.
class Shadow : public Component {
public:
    float colorAlphaMultiplier = 1.0f;

    float baseAlpha() const { return baseAlpha_; }
    // Base alpha on an arena map; negative map ids and scenes that are no arena keep the sprite's own.
    static float baseAlphaForMap(int mapId);
    // The arena map of a scene name ("Game map_11" is map 11); -1 for the tutorial, -2 for no arena.
    static int mapIdOfScene(std::string_view sceneName);

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    SpriteRenderer* sprite_ = nullptr;
    float baseAlpha_ = 1.0f;
};

}  // namespace bw
