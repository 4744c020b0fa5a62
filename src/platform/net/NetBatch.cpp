/*
 * Packs wire messages into datagrams and splits them again. The packer fills the last buffer in
 * use until the next message would pass the budget, then opens another; buffers beyond the count
 * in use are leftovers waiting for reuse. The unpacker walks the same framing with a bounds check
 * at each step, and hands out views rather than copies.
 */
#include "platform/net/NetBatch.hpp"

#include <fmt/format.h>

#include "platform/net/WireWriter.hpp"

namespace bw {

namespace {
constexpr size_t kMaxLengthBytes = 3;  // LEB128 of kMaxMessageBytes

// Writes seven bits at a time, lowest first, with the top bit set while more follow: 300 becomes
// 0xAC 0x02.
void putLength(std::vector<uint8_t>& out, size_t n) {
    do {
        uint8_t b = n & 0x7F;
        n >>= 7;
        out.push_back(static_cast<uint8_t>(b | (n ? 0x80 : 0)));
    } while (n);
}
}  // namespace

NetTraffic& NetTraffic::operator+=(const NetTraffic& o) {
    messagesIn += o.messagesIn;
    messagesOut += o.messagesOut;
    datagramsIn += o.datagramsIn;
    datagramsOut += o.datagramsOut;
    bytesIn += o.bytesIn;
    bytesOut += o.bytesOut;
    return *this;
}

size_t maxDatagramBytes() { return 1 + kMaxLengthBytes + kMaxMessageBytes; }

void DatagramPacker::add(std::span<const uint8_t> message) {
    if (message.empty()) return;
    size_t need = kMaxLengthBytes + message.size();
    // Reserves the longest length prefix even if a shorter one is written, so a buffer of 1000
    // bytes takes a message of up to 197. An oversized message fails this test, gets a fresh
    // buffer, and leaves no room for a successor.
    bool fits = used_ > 0 && buffers_[used_ - 1].size() + need <= kDatagramBudget;
    if (!fits) {
        if (used_ == buffers_.size()) buffers_.emplace_back();
        auto& b = buffers_[used_++];
        b.clear();
        b.push_back(kBatchMarker);
    }
    auto& b = buffers_[used_ - 1];
    putLength(b, message.size());
    b.insert(b.end(), message.begin(), message.end());
    ++messages_;
}

void DatagramPacker::clear() {
    used_ = 0;
    messages_ = 0;
    // A burst (a late joiner's replay) may have grown many buffers; keep only what steady ticks use.
    if (buffers_.size() > 4) buffers_.resize(4);
    // Clearing a vector keeps its capacity; swapping with a temporary gives the memory back.
    for (auto& b : buffers_)
        if (b.capacity() > 4 * kDatagramBudget) std::vector<uint8_t>().swap(b);
}

bool unpackDatagram(std::span<const uint8_t> d, std::vector<std::span<const uint8_t>>& out, std::string& error) {
    out.clear();
    if (d.size() > maxDatagramBytes()) {
        error = fmt::format("datagram of {} bytes is over the limit of {} bytes", d.size(), maxDatagramBytes());
        return false;
    }
    if (d.empty() || d[0] != kBatchMarker) {
        error = "not a message batch";
        return false;
    }
    size_t at = 1;
    while (at < d.size()) {
        size_t len = 0;
        int shift = 0;
        bool done = false;
        for (size_t k = 0; k < kMaxLengthBytes && at < d.size(); ++k) {
            uint8_t b = d[at++];
            len |= static_cast<size_t>(b & 0x7F) << shift;
            shift += 7;
            if (!(b & 0x80)) {
                done = true;
                break;
            }
        }
        // The loop leaves `at` no larger than the size, so the subtraction can't wrap; adding
        // `len` to `at` is only done once it is known to fit.
        if (!done || len == 0 || len > kMaxMessageBytes || len > d.size() - at) {
            error = !done ? "truncated or overlong message length"
                    : len == 0 ? "empty message in a batch"
                    : len > kMaxMessageBytes ? fmt::format("message of {} bytes in a batch is over the limit", len)
                                             : fmt::format("message of {} bytes runs past the datagram's end", len);
            out.clear();
            return false;
        }
        out.push_back(d.subspan(at, len));
        at += len;
    }
    // A lone marker byte gets here without entering the loop.
    if (out.empty()) {
        error = "empty batch";
        return false;
    }
    return true;
}

}  // namespace bw
