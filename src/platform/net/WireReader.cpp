#include "platform/net/WireReader.hpp"

#include <bit>

#include <fmt/format.h>

#include "platform/net/WireWriter.hpp"

namespace bw {

void WireReader::fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
}

bool WireReader::shortOf(size_t n, const char* what) {
    if (ok()) fail(fmt::format("truncated: {} at byte {} needs {} bytes, {} left", what, pos_, n, data_.size() - pos_));
    return false;
}

bool WireReader::boolean() {
    if (!need(1, "bool")) return false;
    uint8_t b = data_[pos_++];
    if (b > 1) fail(fmt::format("bad bool {} at byte {}", b, pos_ - 1));
    return b == 1;
}

Vector2 WireReader::vec2() {
    float x = f32();
    float y = f32();
    return {x, y};
}
Vector3 WireReader::vec3() {
    float x = f32();
    float y = f32();
    float z = f32();
    return {x, y, z};
}

size_t WireReader::count16(size_t minElementBytes, const char* what) {
    size_t n = u16();
    if (!ok()) return 0;
    // Refuse counts the remaining bytes cannot hold before allocating anything for them.
    if (n * minElementBytes > data_.size() - pos_) {
        fail(fmt::format("truncated: {} of {} entries at byte {} needs at least {} bytes, {} left", what, n, pos_ - 2,
                         n * minElementBytes, data_.size() - pos_));
        return 0;
    }
    return n;
}

std::string WireReader::string() {
    std::string s;
    string(s);
    return s;
}

void WireReader::string(std::string& out) {
    size_t n = u16();
    if (!need(n, "string")) {
        out.clear();
        return;
    }
    out.assign(reinterpret_cast<const char*>(data_.data() + pos_), n);
    pos_ += n;
    if (!isValidUtf8(out)) {
        fail(fmt::format("string at byte {} is not valid UTF-8", pos_ - n));
        out.clear();
    }
}

std::vector<uint8_t> WireReader::bytes() {
    auto b = block16();
    return {b.begin(), b.end()};
}

void WireReader::bytes(std::vector<uint8_t>& out) {
    auto b = block16();
    out.assign(b.begin(), b.end());
}

std::span<const uint8_t> WireReader::block16() {
    size_t n = u16();
    if (!need(n, "byte block")) return {};
    auto s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
}

std::vector<std::string> WireReader::stringList() {
    size_t n = count16(2, "string array");
    std::vector<std::string> out;
    out.reserve(n);
    for (size_t i = 0; i < n && ok(); ++i) out.push_back(string());
    return ok() ? out : std::vector<std::string>{};
}

namespace {
// The value's storage of type T, kept when it holds one already (a string or array keeps its buffer).
template <class T>
T& slot(WireValue& v) {
    if (T* t = v.get<T>()) return *t;
    v = T{};
    return *v.get<T>();
}
}  // namespace

WireValue WireReader::value() {
    WireValue v;
    value(v);
    return v;
}

void WireReader::value(WireValue& v) {
    uint8_t tag = u8();
    if (ok() && tag >= kWireTypeCount) fail(fmt::format("unknown value type {} at byte {}", tag, pos_ - 1));
    if (!ok()) {
        v = WireValue{};
        return;
    }
    switch (static_cast<WireType>(tag)) {
        case WireType::Null: v = WireValue{}; break;
        case WireType::Bool: v = boolean(); break;
        case WireType::Byte: v = u8(); break;
        case WireType::Short: v = i16(); break;
        case WireType::Int: v = i32(); break;
        case WireType::Long: v = i64(); break;
        case WireType::Float: v = f32(); break;
        case WireType::Double: v = f64(); break;
        case WireType::String: string(slot<std::string>(v)); break;
        case WireType::Vector2: v = vec2(); break;
        case WireType::Vector3: v = vec3(); break;
        case WireType::ByteArray: bytes(slot<std::vector<uint8_t>>(v)); break;
        case WireType::StringArray: v = stringList(); break;
        case WireType::ShortArray: {
            size_t n = count16(2, "short array");
            auto& a = slot<std::vector<int16_t>>(v);
            a.resize(n);
            for (auto& e : a) e = i16();
            break;
        }
        case WireType::IntArray: {
            size_t n = count16(4, "int array");
            auto& a = slot<std::vector<int32_t>>(v);
            a.resize(n);
            for (auto& e : a) e = i32();
            break;
        }
        case WireType::FloatArray: {
            size_t n = count16(4, "float array");
            auto& a = slot<std::vector<float>>(v);
            a.resize(n);
            for (auto& e : a) e = f32();
            break;
        }
    }
    if (!ok()) v = WireValue{};
}

std::vector<WireValue> WireReader::values() {
    std::vector<WireValue> out;
    values(out);
    return out;
}

void WireReader::values(std::vector<WireValue>& out) {
    size_t n = count16(1, "value list");
    out.resize(n);
    for (size_t i = 0; i < n && ok(); ++i) value(out[i]);
    if (!ok()) out.clear();
}

PropertyTable WireReader::table() {
    size_t n = count16(3, "property table");
    PropertyTable t;
    for (size_t i = 0; i < n && ok(); ++i) {
        std::string k = string();
        WireValue v = value();
        if (ok()) t.set(k, std::move(v));
    }
    return ok() ? t : PropertyTable{};
}

bool WireReader::finish() {
    if (ok() && pos_ != data_.size()) fail(fmt::format("{} unread bytes after the end of the message", data_.size() - pos_));
    return ok();
}

}  // namespace bw
