/*
 * Sets a sprite's alpha on each late update to a base value times a multiplier. Awake picks the
 * base once, from the active scene's name when that is an arena and otherwise from the sprite
 * itself, and LateUpdate applies whatever the multiplier holds by then.
 */
#include "combat/Shadow.hpp"

#include <charconv>

#include "platform/anim/SpriteRenderer.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"

namespace bw {

namespace {
constexpr std::string_view kMapPrefix = "Game map_";
constexpr int kNoArena = -2;
}  // namespace

float Shadow::baseAlphaForMap(int mapId) {
    switch (mapId) {
        case 15: return 0.4f;
        case 11: return 0.5f;
        default: return 0.6f;
    }
}

int Shadow::mapIdOfScene(std::string_view name) {
    if (name == "Tutorial") return -1;
    if (name == "Offline_0") return 0;
    if (name.substr(0, kMapPrefix.size()) != kMapPrefix) return kNoArena;
    std::string_view digits = name.substr(kMapPrefix.size());
    int id = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // The whole rest of the name must be a number: "Game map_11" gives 11, while "Game map_",
    // "Game map_11b" and "Game map_-3" are no arena.
    if (ec != std::errc{} || end != digits.data() + digits.size() || id < 0) return kNoArena;
    return id;
}

void Shadow::Deserialize(const FieldReader& f) { f.read("colorAlphaMultiplier", colorAlphaMultiplier); }

void Shadow::Awake() {
    sprite_ = gameObject().GetComponent<SpriteRenderer>();
    baseAlpha_ = sprite_ ? sprite_->color.a : 1.0f;
    int map = mapIdOfScene(app().scenes().activeSceneName());
    if (map != kNoArena) baseAlpha_ = baseAlphaForMap(map);
}

void Shadow::LateUpdate() {
    if (!sprite_ || !sprite_->alive()) return;
    // Computed from the stored base, not from the sprite's current alpha, so the multiplier does
    // not compound from frame to frame.
    sprite_->color.a = baseAlpha_ * colorAlphaMultiplier;
}

}  // namespace bw
