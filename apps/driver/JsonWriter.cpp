#include "driver/JsonWriter.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

#include <fmt/compile.h>
#include <fmt/format.h>

namespace bw::driver {

void TextBuffer::grow(size_t n) {
    size_t capacity = capacity_ ? capacity_ : 256;
    while (capacity - size_ < n) capacity *= 2;
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
}

JsonWriter& JsonWriter::open(char c) {
    char* p = separate(out_.room(2));
    *p++ = c;
    out_.commit(p);
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::close(char c) {
    out_ += c;
    needComma_ = true;
    afterKey_ = false;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    char* p = separate(out_.room(2));
    *p++ = '"';
    out_.commit(p);
    escape(text, out_);
    out_ += '"';
    return *this;
}

JsonWriter& JsonWriter::value(bool b) {
    char* p = separate(out_.room(6));
    const std::string_view text = b ? "true" : "false";
    std::memcpy(p, text.data(), text.size());
    out_.commit(p + text.size());
    return *this;
}

template <class Integer>
JsonWriter& JsonWriter::integer(Integer n) {
    constexpr size_t kRoom = 24;
    char* p = separate(out_.room(kRoom));
    out_.commit(std::to_chars(p, p + kRoom - 1, n).ptr);
    return *this;
}

JsonWriter& JsonWriter::value(int64_t n) { return integer(n); }
JsonWriter& JsonWriter::value(uint64_t n) { return integer(n); }

namespace {

// |x| times `scale` rounded to a whole number as printf rounds: from the exact binary value, a half to even.
// False for what the integer cannot hold (and NaN), left to the library.
bool scaledMagnitude(double x, uint64_t scale, uint64_t& scaled) {
    double a = std::fabs(x);
    if (!(a < 1e14)) return false;
    uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    const auto biased = static_cast<int>(bits >> 52);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    if (biased != 0) mantissa |= uint64_t{1} << 52;
    // a = mantissa / 2^shift, and a < 2^47 makes shift at least 6; past 67 the product stays under a half.
    const int shift = biased != 0 ? 1075 - biased : 1074;
    if (shift > 67) {
        scaled = 0;
        return true;
    }
    using Wide = unsigned __int128;
    const Wide product = Wide{mantissa} * scale;
    Wide whole = product >> shift;
    const Wide rest = product - (whole << shift), half = Wide{1} << (shift - 1);
    if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
    scaled = static_cast<uint64_t>(whole);
    return true;
}

}  // namespace

template <int Decimals>
JsonWriter& JsonWriter::fixed(double x) {
    constexpr uint64_t kScale = Decimals == 4 ? 10000 : 1000;
    uint64_t scaled;
    if (!scaledMagnitude(x, kScale, scaled)) {
        // Huge numbers and the ones that are none: the library's digits, whatever their length.
        fmt::memory_buffer digits;
        if constexpr (Decimals == 4) fmt::format_to(std::back_inserter(digits), FMT_COMPILE("{:.4f}"), x);
        else fmt::format_to(std::back_inserter(digits), FMT_COMPILE("{:.3f}"), x);
        out_.commit(separate(out_.room(1)));
        out_ += std::string_view(digits.data(), digits.size());
        return *this;
    }
    // Under 10^14 scaled by at most 10^4: a sign, 14 digits, a point and the decimals.
    char* p = separate(out_.room(24));
    if (std::signbit(x)) *p++ = '-';
    p = std::to_chars(p, p + 15, scaled / kScale).ptr;
    *p++ = '.';
    uint64_t fraction = scaled % kScale;
    for (int i = Decimals - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    out_.commit(p + Decimals);
    return *this;
}

// A float widens to double exactly, so both print the same digits.
JsonWriter& JsonWriter::fixed4(double x) { return fixed<4>(x); }
JsonWriter& JsonWriter::fixed4(float x) { return fixed<4>(x); }
JsonWriter& JsonWriter::fixed3(float x) { return fixed<3>(x); }

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it is not one (stray continuation
// byte, overlong form, surrogate, past U+10FFFF, cut short).
size_t utf8Length(std::string_view s) {
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = b(0);
    size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || n > s.size()) return 0;
    for (size_t i = 1; i < n; ++i)
        if ((b(i) & 0xC0) != 0x80) return 0;
    if (n == 3 && ((c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) > 0x9F))) return 0;
    if (n == 4 && ((c == 0xF0 && b(1) < 0x90) || (c == 0xF4 && b(1) > 0x8F))) return 0;
    return n;
}

}  // namespace

void JsonWriter::escape(std::string_view text, TextBuffer& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Names almost never need escaping: copy the plain ASCII run in one go.
    size_t plain = 0;
    while (plain < text.size()) {
        auto c = static_cast<unsigned char>(text[plain]);
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
        ++plain;
    }
    out += text.substr(0, plain);
    for (size_t i = plain; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // Text from the network or a file may be any bytes; a line must stay valid JSON.
            size_t n = utf8Length(text.substr(i));
            if (n == 0) {
                out += "\xEF\xBF\xBD";  // U+FFFD for the byte that is not UTF-8
                ++i;
            } else {
                out += text.substr(i, n);
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
}

}  // namespace bw::driver
