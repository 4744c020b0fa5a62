#pragma once

namespace bw {

class ComponentRegistry;

// The soldier, the practice target, the arena's edges and the presentation pieces they drive.
void registerCombatComponents(ComponentRegistry& registry);

}  // namespace bw
