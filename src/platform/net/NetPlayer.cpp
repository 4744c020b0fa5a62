/*
 * Asks the client for what a player cannot know alone; outside a room nobody is master client.
 */
#include "platform/net/NetPlayer.hpp"

#include "platform/net/NetClient.hpp"

namespace bw {

bool NetPlayer::IsMasterClient() const {
    NetRoom* room = client_->CurrentRoom();
    return room && room->MasterClientId() == actor_;
}

bool NetPlayer::SetCustomProperties(const PropertyTable& update) { return client_->setPlayerProperties(*this, update); }

}  // namespace bw
