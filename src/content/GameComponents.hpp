#pragma once

namespace bw {

class ComponentRegistry;

// Every component type that scene and prefab files may name.
void registerGameComponents(ComponentRegistry& registry);

}  // namespace bw
