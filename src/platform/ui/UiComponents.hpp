#pragma once

namespace bw {

class ComponentRegistry;

// The widget layer's components by the names scene and prefab files use.
void registerUiComponents(ComponentRegistry& registry);

}  // namespace bw
