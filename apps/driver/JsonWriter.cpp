#include "driver/JsonWriter.hpp"

#include <charconv>
#include <iterator>

#include <fmt/compile.h>
#include <fmt/format.h>

namespace bw::driver {

void JsonWriter::element() {
    if (afterKey_) afterKey_ = false;
    else if (needComma_) out_ += ',';
    needComma_ = true;
}

JsonWriter& JsonWriter::open(char c) {
    element();
    out_ += c;
    needComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::close(char c) {
    out_ += c;
    needComma_ = true;
    afterKey_ = false;
    return *this;
}

JsonWriter& JsonWriter::key(Literal name) {
    element();
    out_ += '"';
    out_ += name.text();
    out_ += "\":";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    element();
    out_ += '"';
    escape(text, out_);
    out_ += '"';
    return *this;
}

JsonWriter& JsonWriter::value(bool b) {
    element();
    out_ += b ? "true" : "false";
    return *this;
}

template <class Integer>
JsonWriter& JsonWriter::integer(Integer n) {
    element();
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, r.ptr);
    return *this;
}

JsonWriter& JsonWriter::value(int64_t n) { return integer(n); }
JsonWriter& JsonWriter::value(uint64_t n) { return integer(n); }

// A float widens to double exactly, so both print the same digits.
JsonWriter& JsonWriter::fixed4(double x) {
    element();
    fmt::format_to(std::back_inserter(out_), FMT_COMPILE("{:.4f}"), x);
    return *this;
}

JsonWriter& JsonWriter::fixed4(float x) { return fixed4(static_cast<double>(x)); }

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

JsonWriter& JsonWriter::fixed3(float x) {
    element();
    fmt::format_to(std::back_inserter(out_), FMT_COMPILE("{:.3f}"), x);
    return *this;
}

void JsonWriter::escape(std::string_view text, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Names almost never need escaping: copy the plain ASCII run in one go.
    size_t plain = 0;
    while (plain < text.size()) {
        auto c = static_cast<unsigned char>(text[plain]);
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
        ++plain;
    }
    out.append(text.data(), plain);
    for (size_t i = plain; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // Text from the network or a file may be any bytes; a line must stay valid JSON.
            size_t n = utf8Length(text.substr(i));
            if (n == 0) {
                out += "\xEF\xBF\xBD";  // U+FFFD for the byte that is not UTF-8
                ++i;
            } else {
                out.append(text.data() + i, n);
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
