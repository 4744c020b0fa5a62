#pragma once

namespace bw {

class ComponentRegistry;

// The component types of this folder that scene and prefab files may name: the save record, its experience bars and the remote settings.
void registerProgressionComponents(ComponentRegistry& registry);

}  // namespace bw
