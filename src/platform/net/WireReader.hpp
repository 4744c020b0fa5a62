#pragma once
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/Math.hpp"
#include "platform/net/PropertyTable.hpp"
#include "platform/net/WireValue.hpp"

namespace bw {

// Reads what WireWriter wrote. Every read checks the bytes left; the first shortfall or malformed value sets
// an error, after which reads return zero values and the message is to be dropped.
class WireReader {
public:
    explicit WireReader(std::span<const uint8_t> data) : data_(data) {}

    // Fixed-size reads are inline: a stream update reads hundreds of them a frame.
    uint8_t u8() { return need(1, "byte") ? data_[pos_++] : 0; }
    bool boolean();
    uint16_t u16() { return little<uint16_t>("short"); }
    uint32_t u32() { return little<uint32_t>("int"); }
    uint64_t u64() { return little<uint64_t>("long"); }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    int64_t i64() { return static_cast<int64_t>(u64()); }
    float f32() { return std::bit_cast<float>(u32()); }
    double f64() { return std::bit_cast<double>(u64()); }
    Vector2 vec2();
    Vector3 vec3();
    std::string string();
    std::vector<uint8_t> bytes();
    // The same reads into storage the caller keeps, so that steady traffic reuses its buffers.
    void string(std::string& out);
    void bytes(std::vector<uint8_t>& out);
    std::vector<std::string> stringList();
    // A 16-bit length and that many bytes, without copying.
    std::span<const uint8_t> block16();

    WireValue value();
    std::vector<WireValue> values();
    void value(WireValue& out);
    void values(std::vector<WireValue>& out);
    PropertyTable table();
    // What value() reads after the type tag, for a value of type T.
    template <WireScalar T>
    void payload(T& out);
    // Reads past one value as value() reads it, failing the same way, without keeping it (only strings and
    // arrays are read into `scratch`): a stream update's values are checked whole before any is taken.
    void skipValue(WireValue& scratch) {
        // A fixed-size value wholly there (a bool a 0 or 1) is stepped over; anything else is read to the byte.
        if (ok() && pos_ < data_.size()) {
            uint8_t t = data_[pos_];
            int size = t < kWireTypeCount ? kFixedSizes[t] : -1;
            if (size >= 0 && data_.size() - pos_ > static_cast<size_t>(size) &&
                (t != static_cast<uint8_t>(WireType::Bool) || data_[pos_ + 1] <= 1)) [[likely]] {
                pos_ += 1 + static_cast<size_t>(size);
                return;
            }
        }
        readPast(scratch);
    }
    // The type tag of the next value, not read (null at the end).
    WireType peekType() const { return pos_ < data_.size() ? static_cast<WireType>(data_[pos_]) : WireType::Null; }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    void fail(std::string message);
    size_t remaining() const { return ok() ? data_.size() - pos_ : 0; }
    size_t position() const { return pos_; }
    bool atEnd() const { return pos_ == data_.size(); }
    // Fails unless every byte was read: trailing bytes mean the message is not what its type says.
    bool finish();

private:
    bool need(size_t n, const char* what) {
        if (ok() && data_.size() - pos_ >= n) [[likely]] return true;
        return shortOf(n, what);
    }
    bool shortOf(size_t n, const char* what);
    template <class T>
    T little(const char* what) {
        if (!need(sizeof(T), what)) return 0;
        T v = 0;
        for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<T>(data_[pos_ + i]) << (8 * i));
        pos_ += sizeof(T);
        return v;
    }
    size_t count16(size_t minElementBytes, const char* what);
    // The payload bytes of each value type, -1 where they vary.
    static constexpr int8_t kFixedSizes[kWireTypeCount] = {0, 1, 1, 2, 4, 8, 4, 8, -1, 8, 12, -1, -1, -1, -1, -1};
    void readPast(WireValue& scratch);
    // A value's type tag; false (and failed) when it is none.
    bool tag(WireType& out) {
        uint8_t t = u8();
        if (t >= kWireTypeCount) [[unlikely]] return unknownTag(t);
        out = static_cast<WireType>(t);
        return ok();
    }
    bool unknownTag(uint8_t t);
    template <class E>
    void array(std::vector<E>& out, const char* what) {
        out.resize(count16(sizeof(E), what));
        for (auto& e : out) payload(e);
    }
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    std::string error_;
};

template <WireScalar T>
void WireReader::payload(T& out) {
    if constexpr (std::is_same_v<T, bool>) out = boolean();
    else if constexpr (std::is_same_v<T, uint8_t>) out = u8();
    else if constexpr (std::is_same_v<T, int16_t>) out = i16();
    else if constexpr (std::is_same_v<T, int32_t>) out = i32();
    else if constexpr (std::is_same_v<T, int64_t>) out = i64();
    else if constexpr (std::is_same_v<T, float>) out = f32();
    else if constexpr (std::is_same_v<T, double>) out = f64();
    else if constexpr (std::is_same_v<T, std::string>) string(out);
    else if constexpr (std::is_same_v<T, Vector2>) out = vec2();
    else if constexpr (std::is_same_v<T, Vector3>) out = vec3();
    else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) bytes(out);
    else if constexpr (std::is_same_v<T, std::vector<int16_t>>) array(out, "short array");
    else if constexpr (std::is_same_v<T, std::vector<int32_t>>) array(out, "int array");
    else if constexpr (std::is_same_v<T, std::vector<float>>) array(out, "float array");
    else out = stringList();
}

}  // namespace bw
