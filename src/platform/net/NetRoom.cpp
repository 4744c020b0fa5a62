/*
 * Keeps the room's players sorted by actor number and sends option changes to the room. A setter
 * must write options_ before calling sendFlags(), which reads all five values from there; the mask
 * names the one that changed.
 */
#include "platform/net/NetRoom.hpp"

#include <algorithm>

#include "platform/net/NetClient.hpp"

namespace bw {

std::unique_ptr<NetPlayer>& NetRoom::slot(int actor) {
    // With players 1 and 4, slot(3) inserts a null entry between them for the caller to fill. The
    // reference lasts only until players_ next changes.
    auto at = std::lower_bound(players_.begin(), players_.end(), actor,
                               [](const auto& entry, int a) { return entry.first < a; });
    if (at == players_.end() || at->first != actor) at = players_.emplace(at, actor, nullptr);
    return at->second;
}

bool NetRoom::SetCustomProperties(const PropertyTable& update) { return client_->setRoomProperties(update); }

void NetRoom::sendFlags(uint8_t mask) {
    msg::RoomFlags f;
    f.mask = mask;
    f.isOpen = options_.IsOpen;
    f.isVisible = options_.IsVisible;
    f.maxPlayers = options_.MaxPlayers;
    f.playerTtl = options_.PlayerTtl;
    f.emptyRoomTtl = options_.EmptyRoomTtl;
    client_->setRoomFlags(f);
}

void NetRoom::setMaxPlayers(int n) {
    // Clamped before the narrowing cast: 300 becomes 255, where the cast alone would give 44.
    options_.MaxPlayers = static_cast<uint8_t>(std::clamp(n, 0, 255));
    sendFlags(msg::RoomFlag::MaxPlayers);
}
void NetRoom::setIsOpen(bool open) {
    options_.IsOpen = open;
    sendFlags(msg::RoomFlag::Open);
}
void NetRoom::setIsVisible(bool visible) {
    options_.IsVisible = visible;
    sendFlags(msg::RoomFlag::Visible);
}
void NetRoom::setPlayerTtl(int ms) {
    options_.PlayerTtl = ms;
    sendFlags(msg::RoomFlag::PlayerTtl);
}
void NetRoom::setEmptyRoomTtl(int ms) {
    options_.EmptyRoomTtl = ms;
    sendFlags(msg::RoomFlag::EmptyRoomTtl);
}

}  // namespace bw
