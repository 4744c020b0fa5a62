#pragma once

namespace bw {

class ComponentRegistry;

// The component types of this folder that scene and prefab files may name: the main menu's texts.
void registerFrontendComponents(ComponentRegistry& registry);

}  // namespace bw
