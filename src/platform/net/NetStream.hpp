#pragma once
#include <span>
#include <string>
#include <vector>

#include "platform/net/WireReader.hpp"
#include "platform/net/WireValue.hpp"
#include "platform/net/WireWriter.hpp"

namespace bw {

class NetView;
class NetPlayer;

// What the room service tells a handler about a call or a stream update.
struct NetMessageInfo {
    NetPlayer* Sender = nullptr;  // null when the sender has left the room
    int SenderActor = 0;
    double SentServerTime = 0;  // server time at which it was sent, seconds
    NetView* View = nullptr;
};

// One object's share of the state stream: the owner writes values in order, every other peer reads them back in
// the same order.
class NetStream {
public:
    explicit NetStream(WireWriter& w) : writer_(&w) {}
    // Reads the `count` values `data` holds, each checked already (WireReader::skipValue).
    NetStream(std::span<const uint8_t> data, size_t count) : reader_(data), reading_(true), count_(count) {}

    bool IsWriting() const { return writer_ != nullptr; }
    bool IsReading() const { return reading_; }

    template <WireScalar T>
    void SendNext(const T& value) {
        if (writer_) writer_->value(WireValue(std::remove_cvref_t<T>(value)));
    }
    // The next value; a value of another type, or none left, reads as T{} and marks the stream failed.
    template <WireScalar T>
    T ReceiveNext() {
        T out{};
        ReceiveNext(out);
        return out;
    }
    template <WireScalar T>
    bool ReceiveNext(T& out) {
        if (!reading_ || !ok()) return false;
        if (next_ >= count_) {
            error_ = "no more values";
            return false;
        }
        WireType type = reader_.peekType();
        if (type != WireTypeOf<T>::value) {
            error_ = std::string("expected ") + wireTypeName(WireTypeOf<T>::value) + ", got " + wireTypeName(type);
            return false;
        }
        reader_.u8();
        reader_.payload(out);
        ++next_;
        return true;
    }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    size_t unread() const { return reading_ ? count_ - next_ : 0; }

private:
    WireWriter* writer_ = nullptr;
    WireReader reader_{{}};
    bool reading_ = false;
    size_t count_ = 0;
    size_t next_ = 0;
    std::string error_;
};

// A component that takes part in its object's state stream.
class NetStreamObserver {
public:
    virtual ~NetStreamObserver() = default;
    virtual void OnSerializeNetworkView(NetStream& stream, const NetMessageInfo& info) = 0;
};

}  // namespace bw
