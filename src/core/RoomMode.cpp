/*
 * Looks up the current room's mode property as an integer, starting from Offline so that a missing
 * room or key leaves that value.
 */
#include "core/RoomMode.hpp"

#include "core/NetMessages.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetRoom.hpp"

namespace bw {

GameMode roomMode(App& app) {
    NetRoom* room = NetClient::of(app).CurrentRoom();
    auto mode = static_cast<int32_t>(GameMode::Offline);
    if (room) room->CustomProperties().tryGet(RoomProps::mode, mode);
    return static_cast<GameMode>(mode);
}

}  // namespace bw
