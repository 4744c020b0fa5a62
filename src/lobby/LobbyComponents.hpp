#pragma once

namespace bw {

class ComponentRegistry;

// The component types of this folder that scene and prefab files may name: the chat.
void registerLobbyComponents(ComponentRegistry& registry);

}  // namespace bw
