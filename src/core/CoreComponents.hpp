#pragma once

namespace bw {

class ComponentRegistry;

// The component types of this folder that scene and prefab files may name: the game's data table and the language system with its button.
void registerCoreComponents(ComponentRegistry& registry);

}  // namespace bw
