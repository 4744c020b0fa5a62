/*
 * Lets scene and prefab files create Chat by name.
 */
#include "lobby/LobbyComponents.hpp"

#include "lobby/Chat.hpp"
#include "platform/engine/ComponentRegistry.hpp"

namespace bw {

void registerLobbyComponents(ComponentRegistry& r) {
    r.add<Chat>("Chat");
}

}  // namespace bw
