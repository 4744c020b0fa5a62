#pragma once
#include <string>

#include "platform/net/NetTypes.hpp"

namespace bw {
class NetClient;
}

namespace bw::driver {

// One client's walk into a named room, one stage a frame as a device makes it: connect, then create or join
// the room, and go again when the service refuses (the room does not exist yet, or someone else made it).
// Used by the room of devices, the desktop client's online match and the benchmarks alike.
class RoomJoin {
public:
    enum class Way { Create, Join, CreateOrJoin };
    enum class Stage { Waiting, Connecting, Entering, InRoom };

    RoomJoin() = default;
    RoomJoin(std::string room, RoomOptions options) : room_(std::move(room)), options_(std::move(options)) {}

    // Starts connecting. False (still Waiting) when the client cannot start now.
    bool start(NetClient& c);
    // One frame's stage. `way` says how to go in once the client is ready: CreateOrJoin alternates, creating
    // first. True in the one frame the client gets into the room; from then on the stage stays InRoom (a rejoin
    // after a lost connection is the match's).
    bool step(NetClient& c, Way way);
    Stage stage() const { return stage_; }
    // Whether the request in flight (or that got in) is the room's creation.
    bool creating() const { return lastCreate_; }
    const std::string& room() const { return room_; }

private:
    std::string room_ = "room";
    RoomOptions options_;
    Stage stage_ = Stage::Waiting;
    bool lastCreate_ = false;
    bool tried_ = false;
};

}  // namespace bw::driver
