#pragma once
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.hpp"
#include "platform/net/PropertyTable.hpp"
#include "platform/net/WireValue.hpp"

namespace bw {

// The largest message a client and a room exchange; anything bigger is refused on both sides.
inline constexpr size_t kMaxMessageBytes = 64 * 1024;
// Strings, arrays and tables carry 16-bit lengths.
inline constexpr size_t kMaxWireLength = 0xFFFF;

// True when `s` is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view s);

// Appends little-endian values to a byte buffer. Values that cannot be written (a string over the length limit,
// malformed UTF-8) set an error; the buffer is then not to be sent.
class WireWriter {
public:
    explicit WireWriter(std::vector<uint8_t>& out) : out_(out) {}

    void u8(uint8_t v) { out_.push_back(v); }
    void boolean(bool v) { out_.push_back(v ? 1 : 0); }
    void u16(uint16_t v) { little(v); }
    void u32(uint32_t v) { little(v); }
    void u64(uint64_t v) { little(v); }
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
    void f32(float v) { little(std::bit_cast<uint32_t>(v)); }
    void f64(double v) { little(std::bit_cast<uint64_t>(v)); }
    void vec2(Vector2 v) { f32(v.x); f32(v.y); }
    void vec3(Vector3 v) { f32(v.x); f32(v.y); f32(v.z); }
    void string(std::string_view s);
    void bytes(std::span<const uint8_t> b);
    void stringList(const std::vector<std::string>& list);

    // Tagged values: one type byte, then the payload.
    void value(const WireValue& v);
    void values(const std::vector<WireValue>& list);
    void table(const PropertyTable& t);

    // A 16-bit length written later, once the bytes after it are known.
    size_t beginLength16();
    void endLength16(size_t at);

    size_t size() const { return out_.size(); }
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    void fail(std::string message);
    // Fails when the buffer has grown past the message limit.
    bool checkLimit();

private:
    template <class T>
    void little(T v) {
        uint8_t b[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
        out_.insert(out_.end(), b, b + sizeof(T));
    }
    void count16(size_t n, const char* what);
    std::vector<uint8_t>& out_;
    std::string error_;
};

}  // namespace bw
