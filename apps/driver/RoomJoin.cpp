/*
 * Drives one client into its room as a small state machine: start() sends the connection off, and
 * step(), called once a frame, watches the client and moves the stage on.
 */
#include "driver/RoomJoin.hpp"

#include "platform/net/NetClient.hpp"

namespace bw::driver {

bool RoomJoin::start(NetClient& c) {
    if (stage_ != Stage::Waiting || !c.ConnectUsingSettings()) return false;
    stage_ = Stage::Connecting;
    return true;
}

bool RoomJoin::step(NetClient& c, Way way) {
    switch (stage_) {
        case Stage::Waiting:
        case Stage::InRoom: return false;
        case Stage::Connecting: {
            if (!c.IsConnectedAndReady()) return false;
            // After a refused creation, join; after a refused join, create.
            bool create = way == Way::Create || (way == Way::CreateOrJoin && !(tried_ && lastCreate_));
            // A request the client does not take leaves the stage and lastCreate_ alone, so the
            // next frame tries the same way again.
            if (create ? c.CreateRoom(room_, options_) : c.JoinRoom(room_)) {
                lastCreate_ = create;
                tried_ = true;
                stage_ = Stage::Entering;
            }
            return false;
        }
        case Stage::Entering:
            if (c.InRoom()) {
                stage_ = Stage::InRoom;
                return true;
            }
            // tried_ and lastCreate_ outlive the refusal, which is what makes CreateOrJoin switch
            // ways.
            if (c.NetworkClientState() == ClientState::ConnectedToMasterServer) stage_ = Stage::Connecting;  // refused
            return false;
    }
    return false;
}

}  // namespace bw::driver
