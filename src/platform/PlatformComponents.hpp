#pragma once

namespace bw {

class ComponentRegistry;

// The engine's own component types: colliders, sprites, animation, sound, interface pieces, the camera and the
// network view.
void registerPlatformComponents(ComponentRegistry& registry);

}  // namespace bw
