#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/NetTransport.hpp"

namespace bw {

class NetClient;

// ENet's channels as the room service uses them.
inline constexpr uint8_t kEnetReliableChannel = 0;
inline constexpr uint8_t kEnetStreamChannel = 1;
inline constexpr uint8_t kEnetChannels = 2;
// The room sends this plus the cause as the disconnect's data; a connection that just goes silent carries 0.
inline constexpr uint32_t kEnetCauseBase = 100;
// What a client's own disconnect carries, after its goodbye message.
inline constexpr uint32_t kEnetClientGoodbye = 1;

struct EnetClientSettings {
    uint32_t connectTimeoutMs = 5000;  // no answer to the connect request: ExceptionOnConnect
    uint32_t timeoutMs = 10000;        // a connected server silent this long: ClientTimeout
};

// "HOST:PORT" (a name or an IPv4 address, a port from 1 to 65535). False, with the reason, otherwise.
bool parseHostPort(std::string_view text, std::string& host, uint16_t& port, std::string& error);

// A connection to a room server over UDP. Never null: an address that does not resolve, or a host that
// cannot be made, reports Closed with ExceptionOnConnect at the first poll.
std::unique_ptr<NetTransport> connectEnet(std::string_view address, const EnetClientSettings& settings = {});

// The client connects to the room server at `address` ("HOST:PORT") from now on.
void useRoomServer(NetClient& client, std::string address, EnetClientSettings settings = {});

}  // namespace bw
