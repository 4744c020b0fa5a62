/*
 * Reads wire values front to back from a span of bytes, with pos_ marking how far it has come.
 * Lengths and counts found in the bytes are checked against what is left before they are used. The
 * first failure is kept and ends the loops over entries, so a caller can read a whole message and
 * check once, by calling finish() last.
 */
#include "platform/net/WireReader.hpp"

#include <bit>

#include <fmt/format.h>

#include "platform/net/WireWriter.hpp"

namespace bw {

// Keeps the first message only, since later failures tend to follow from it.
void WireReader::fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
}

// Returns false in every case, so a failed length check can pass the result straight on.
bool WireReader::shortOf(size_t n, const char* what) {
    if (ok()) fail(fmt::format("truncated: {} at byte {} needs {} bytes, {} left", what, pos_, n, data_.size() - pos_));
    return false;
}

bool WireReader::boolean() {
    if (!need(1, "bool")) return false;
    uint8_t b = data_[pos_++];
    // Only 0 and 1 are accepted, so a value has a single encoding.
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

// minElementBytes is the least an entry can take, such as 2 for a string's length. 100 strings
// with 150 bytes left are refused, as they need 200. The 0 returned on failure makes the callers'
// loops do nothing.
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

// Reuses the buffer `out` has, and leaves it empty on failure.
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

// A view into the reader's bytes, not a copy. A failed read and a block of length 0 both give an
// empty span; only ok() tells them apart.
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
    // The value holds another type, so a T is put in first; the get below then finds it.
    v = T{};
    return *v.get<T>();
}
}  // namespace

WireValue WireReader::value() {
    WireValue v;
    value(v);
    return v;
}

namespace {
// Calls f(static_cast<T*>(nullptr)) for the type T of the values `type` tags (not null).
template <class F>
void withValueType(WireType type, F&& f) {
    // The null pointers only carry a type to the callback and are never dereferenced.
    switch (type) {
        case WireType::Null: break;
        case WireType::Bool: f(static_cast<bool*>(nullptr)); break;
        case WireType::Byte: f(static_cast<uint8_t*>(nullptr)); break;
        case WireType::Short: f(static_cast<int16_t*>(nullptr)); break;
        case WireType::Int: f(static_cast<int32_t*>(nullptr)); break;
        case WireType::Long: f(static_cast<int64_t*>(nullptr)); break;
        case WireType::Float: f(static_cast<float*>(nullptr)); break;
        case WireType::Double: f(static_cast<double*>(nullptr)); break;
        case WireType::String: f(static_cast<std::string*>(nullptr)); break;
        case WireType::Vector2: f(static_cast<Vector2*>(nullptr)); break;
        case WireType::Vector3: f(static_cast<Vector3*>(nullptr)); break;
        case WireType::ByteArray: f(static_cast<std::vector<uint8_t>*>(nullptr)); break;
        case WireType::ShortArray: f(static_cast<std::vector<int16_t>*>(nullptr)); break;
        case WireType::IntArray: f(static_cast<std::vector<int32_t>*>(nullptr)); break;
        case WireType::FloatArray: f(static_cast<std::vector<float>*>(nullptr)); break;
        case WireType::StringArray: f(static_cast<std::vector<std::string>*>(nullptr)); break;
    }
}
}  // namespace

bool WireReader::unknownTag(uint8_t t) {
    if (ok()) fail(fmt::format("unknown value type {} at byte {}", t, pos_ - 1));
    return false;
}

// Reads into the storage v already has when the type matches, and leaves v null on failure.
void WireReader::value(WireValue& v) {
    WireType type{};
    if (!tag(type) || type == WireType::Null) {
        v = WireValue{};
        return;
    }
    withValueType(type, [&]<class T>(T*) { payload(slot<T>(v)); });
    if (!ok()) v = WireValue{};
}

void WireReader::readPast(WireValue& scratch) {
    WireType type{};
    if (!tag(type)) return;
    withValueType(type, [&]<class T>(T*) {
        // Plain values go to a local, so scratch keeps its string or array buffer for a later
        // value that needs one.
        if constexpr (std::is_trivially_copyable_v<T>) {
            T ignored{};
            payload(ignored);
        } else {
            payload(slot<T>(scratch));
        }
    });
}

std::vector<WireValue> WireReader::values() {
    std::vector<WireValue> out;
    values(out);
    return out;
}

void WireReader::values(std::vector<WireValue>& out) {
    // A null is just its tag, so 1 byte is the least a value takes.
    size_t n = count16(1, "value list");
    out.resize(n);
    for (size_t i = 0; i < n && ok(); ++i) value(out[i]);
    if (!ok()) out.clear();
}

PropertyTable WireReader::table() {
    // At least 3 bytes per entry: 2 for the key's length and 1 for the value's tag.
    size_t n = count16(3, "property table");
    PropertyTable t;
    for (size_t i = 0; i < n && ok(); ++i) {
        std::string k = string();
        WireValue v = value();
        // An entry is added only once both key and value are read; a later failure still discards
        // the whole table.
        if (ok()) t.set(k, std::move(v));
    }
    return ok() ? t : PropertyTable{};
}

// Leftover bytes are a failure too, so this belongs after the last field.
bool WireReader::finish() {
    if (ok() && pos_ != data_.size()) fail(fmt::format("{} unread bytes after the end of the message", data_.size() - pos_));
    return ok();
}

}  // namespace bw
