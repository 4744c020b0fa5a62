// The wire decoder on any bytes, as either side. Whatever decodes must encode again, and that encoding must
// decode to a message that encodes to the very same bytes; anything else is a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "platform/net/WireMessage.hpp"

namespace {

[[noreturn]] void fault(const char* what, const char* message, const std::string& error) {
    std::fprintf(stderr, "wire round trip: %s %s (%s)\n", message, what, error.c_str());
    std::abort();
}

template <class Message>
void roundTrip(std::span<const uint8_t> bytes) {
    Message first;
    std::string error;
    if (!bw::decodeMessage(bytes, first, error)) return;
    std::vector<uint8_t> once, twice;
    if (!bw::encodeMessage(first, once, error)) fault("decodes but does not encode", bw::messageName(first), error);
    Message second;
    if (!bw::decodeMessage(once, second, error)) fault("does not decode its own encoding", bw::messageName(first), error);
    if (second.index() != first.index()) fault("comes back as another message", bw::messageName(first), "");
    if (!bw::encodeMessage(second, twice, error) || twice != once)
        fault("encodes differently the second time", bw::messageName(first), error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    roundTrip<bw::msg::ClientMessage>(bytes);
    roundTrip<bw::msg::ServerMessage>(bytes);
    return 0;
}
