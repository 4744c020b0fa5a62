/*
 * Gives readable text for client states, disconnect causes and call targets. The functions return
 * string literals, so the caller has nothing to free and may keep the pointer.
 */
#include "platform/net/NetTypes.hpp"

namespace bw {

const char* toString(ClientState s) {
    // Without a default case, a compiler that warns about unhandled enumerators can point out a
    // new state that has no text here.
    switch (s) {
        case ClientState::PeerCreated: return "PeerCreated";
        case ClientState::ConnectingToMasterServer: return "ConnectingToMasterServer";
        case ClientState::ConnectedToMasterServer: return "ConnectedToMasterServer";
        case ClientState::JoiningLobby: return "JoiningLobby";
        case ClientState::JoinedLobby: return "JoinedLobby";
        case ClientState::Joining: return "Joining";
        case ClientState::Joined: return "Joined";
        case ClientState::Leaving: return "Leaving";
        case ClientState::Disconnecting: return "Disconnecting";
        case ClientState::Disconnected: return "Disconnected";
    }
    // Reached only by a number no enumerator has: the states run from 0 to 9, so a 10 cast to
    // ClientState ends here.
    return "?";
}

const char* toString(DisconnectCause c) {
    switch (c) {
        case DisconnectCause::None: return "None";
        case DisconnectCause::ExceptionOnConnect: return "ExceptionOnConnect";
        case DisconnectCause::Exception: return "Exception";
        case DisconnectCause::ServerTimeout: return "ServerTimeout";
        case DisconnectCause::ClientTimeout: return "ClientTimeout";
        case DisconnectCause::DisconnectByServerLogic: return "DisconnectByServerLogic";
        case DisconnectCause::DisconnectByServerReasonUnknown: return "DisconnectByServerReasonUnknown";
        case DisconnectCause::MaxCcuReached: return "MaxCcuReached";
        case DisconnectCause::DisconnectByClientLogic: return "DisconnectByClientLogic";
        case DisconnectCause::ApplicationQuit: return "ApplicationQuit";
    }
    return "?";
}

// Gives a phrase that fits into a sentence, not the enumerator's name as the other two do.
const char* toString(RpcTarget t) {
    switch (t) {
        case RpcTarget::All: return "to all";
        case RpcTarget::Others: return "to others";
        case RpcTarget::AllStored: return "to all, stored";
    }
    return "?";
}

}  // namespace bw
