#pragma once

namespace bw {

class ComponentRegistry;

// The component types of this folder that scene and prefab files may name: the enemy spawner, the tutorial and the shop of an arena.
void registerArenaComponents(ComponentRegistry& registry);

}  // namespace bw
