#pragma once

namespace bw {

class ComponentRegistry;

// The component types of this folder that scene and prefab files may name: the soldier, the practice target, bullets, the arena's edges and the camera rig they drive.
void registerCombatComponents(ComponentRegistry& registry);

}  // namespace bw
