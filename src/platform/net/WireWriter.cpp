/*
 * Encodes values into the caller's byte buffer in the layout WireReader expects. value() writes
 * the type tag and then picks the payload writer from the variant, while lists and tables write a
 * 16-bit count and then their entries. An error does not stop later writes or undo earlier ones;
 * it is only recorded, so the caller checks ok() once at the end before using the buffer.
 */
#include "platform/net/WireWriter.hpp"

#include <bit>
#include <cstring>

#include <fmt/format.h>

namespace bw {

// Decodes one sequence at a time and checks the resulting code point. For C3 A9 the lead byte
// gives length 2 and cp 3, and the next byte makes it (3 << 6) | 0x29 = 0xE9, which is accepted.
// An empty string is valid.
bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size(), i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
        else return false;
        // Must come before the loop below, which would otherwise read past the end when the last
        // sequence is cut off.
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Refuses a code point that would fit a shorter sequence: C0 80 decodes to 0, which needs
        // one byte, not two.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}


// Keeps the first message, since later failures are often consequences of it.
void WireWriter::fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
}

// An oversized count is written as 0 instead of being cut to 16 bits, where 65537 would become 1.
// Callers must then skip the entries themselves, which is why they test the size again.
void WireWriter::count16(size_t n, const char* what) {
    if (n > kMaxWireLength) {
        fail(fmt::format("{} of {} entries is longer than {}", what, n, kMaxWireLength));
        u16(0);
        return;
    }
    u16(static_cast<uint16_t>(n));
}

void WireWriter::string(std::string_view s) {
    if (s.size() > kMaxWireLength) {
        fail(fmt::format("string of {} bytes is longer than {}", s.size(), kMaxWireLength));
        u16(0);
        return;
    }
    if (!isValidUtf8(s)) fail("string is not valid UTF-8");
    u16(static_cast<uint16_t>(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
}

void WireWriter::bytes(std::span<const uint8_t> b) {
    count16(b.size(), "byte array");
    if (b.size() <= kMaxWireLength) out_.insert(out_.end(), b.begin(), b.end());
}

void WireWriter::stringList(const std::vector<std::string>& list) {
    count16(list.size(), "string array");
    if (list.size() > kMaxWireLength) return;
    for (auto& s : list) string(s);
}

void WireWriter::value(const WireValue& v) {
    u8(static_cast<uint8_t>(v.type()));
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
            } else if constexpr (std::is_same_v<T, bool>) boolean(x);
            else if constexpr (std::is_same_v<T, uint8_t>) u8(x);
            else if constexpr (std::is_same_v<T, int16_t>) i16(x);
            else if constexpr (std::is_same_v<T, int32_t>) i32(x);
            else if constexpr (std::is_same_v<T, int64_t>) i64(x);
            else if constexpr (std::is_same_v<T, float>) f32(x);
            else if constexpr (std::is_same_v<T, double>) f64(x);
            else if constexpr (std::is_same_v<T, std::string>) string(x);
            else if constexpr (std::is_same_v<T, Vector2>) vec2(x);
            else if constexpr (std::is_same_v<T, Vector3>) vec3(x);
            else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) bytes(x);
            else if constexpr (std::is_same_v<T, std::vector<std::string>>) stringList(x);
            else {
                // Entries go out without tags, as the array's own tag already fixes their type.
                // The return below leaves only this visitor.
                count16(x.size(), "array");
                if (x.size() > kMaxWireLength) return;
                for (auto e : x) {
                    if constexpr (std::is_same_v<T, std::vector<int16_t>>) i16(e);
                    else if constexpr (std::is_same_v<T, std::vector<int32_t>>) i32(e);
                    else f32(e);
                }
            }
        },
        v.storage());
}

// Unlike a typed array, each entry here carries its own tag, so the types may be mixed.
void WireWriter::values(const std::vector<WireValue>& list) {
    count16(list.size(), "value list");
    if (list.size() > kMaxWireLength) return;
    for (auto& v : list) value(v);
}

void WireWriter::table(const PropertyTable& t) {
    count16(t.size(), "property table");
    if (t.size() > kMaxWireLength) return;
    for (auto& [k, v] : t) {
        string(k);
        value(v);
    }
}

// Returns an index, not a pointer, because the buffer may move as it grows. Pass it to
// endLength16() once the block is written.
size_t WireWriter::beginLength16() {
    size_t at = out_.size();
    u16(0);
    return at;
}

// The length leaves out its own two bytes. With at = 10 and a buffer of 312 bytes it is 300
// (0x012C), stored as 2C then 01. If the block is too long the placeholder 0 stays.
void WireWriter::endLength16(size_t at) {
    size_t len = out_.size() - at - 2;
    if (len > kMaxWireLength) {
        fail(fmt::format("block of {} bytes is longer than {}", len, kMaxWireLength));
        return;
    }
    out_[at] = static_cast<uint8_t>(len);
    out_[at + 1] = static_cast<uint8_t>(len >> 8);
}

// Checks after the fact and trims nothing. Exactly 65536 bytes still passes.
bool WireWriter::checkLimit() {
    if (out_.size() > kMaxMessageBytes)
        fail(fmt::format("message of {} bytes is over the limit of {} bytes", out_.size(), kMaxMessageBytes));
    return ok();
}

}  // namespace bw
