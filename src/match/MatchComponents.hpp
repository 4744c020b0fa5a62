#pragma once

namespace bw {

class ComponentRegistry;

// The component types of this folder that scene and prefab files may name: the match manager and its interface.
void registerMatchComponents(ComponentRegistry& registry);

}  // namespace bw
