#pragma once
#include <optional>

#include <SDL.h>

#include "platform/input/InputMapping.hpp"
#include "platform/input/KeyCode.hpp"

namespace bw {

// SDL's events in the mapping's own terms. Keys go by their physical position, so WASD stays WASD on
// every keyboard layout.
class SdlInput {
public:
    // `pixelScale` turns window coordinates into drawable pixels (above 1 on high-density screens).
    static std::optional<InputEvent> translate(const SDL_Event& e, Vector2 pixelScale, Vector2 drawableSize);
    static Key keyOf(SDL_Scancode sc);
    // The key as game code reads it (developer keys and the like); None when the game has no use for it.
    static KeyCode keyCodeOf(Key k);
};

}  // namespace bw
