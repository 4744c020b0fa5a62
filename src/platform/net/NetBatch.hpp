#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bw {

// Traffic of one connection as a transport or the room host counts it: wire messages, the datagrams that
// carried them, and their bytes (datagram bytes, framing included).
struct NetTraffic {
    uint64_t messagesIn = 0, messagesOut = 0;
    uint64_t datagramsIn = 0, datagramsOut = 0;
    uint64_t bytesIn = 0, bytesOut = 0;
    NetTraffic& operator+=(const NetTraffic& o);
};

// What fits in one UDP datagram with ENet's headers on a 1400-byte path MTU.
inline constexpr size_t kDatagramBudget = 1200;
// Framing of a datagram: one marker byte, then each message as a LEB128 length and its bytes.
inline constexpr uint8_t kBatchMarker = 0xB7;
// A datagram is at most one message at its largest plus framing; anything longer is refused unread.
size_t maxDatagramBytes();

// Gathers the messages one side sends in a tick into as few datagrams as fit the budget; a message larger
// than the budget travels alone. The buffers are kept between ticks, so steady traffic allocates nothing.
class DatagramPacker {
public:
    void add(std::span<const uint8_t> message);
    bool empty() const { return used_ == 0; }
    size_t messageCount() const { return messages_; }
    // The packed datagrams, valid until clear().
    std::span<const std::vector<uint8_t>> datagrams() const { return {buffers_.data(), used_}; }
    void clear();

private:
    std::vector<std::vector<uint8_t>> buffers_;
    size_t used_ = 0;
    size_t messages_ = 0;
};

// Splits a datagram into its messages (views into `datagram`). False, with the reason, for a datagram that is
// not a batch, is truncated, or holds an empty or oversized message; `out` then holds nothing.
bool unpackDatagram(std::span<const uint8_t> datagram, std::vector<std::span<const uint8_t>>& out, std::string& error);

}  // namespace bw
