/*
 * Turns wire types and values into text for logs and lists the types of a run of values. The names
 * come from one switch over the tag, which the type list and describe() both build on. describe()
 * puts that name in front of the held value, and long arrays are cut short so that a log line
 * stays bounded in entries. Nothing here reads or changes wire bytes.
 */
#include "platform/net/WireValue.hpp"

#include <fmt/format.h>

namespace bw {

const char* wireTypeName(WireType t) {
    switch (t) {
        case WireType::Null: return "null";
        case WireType::Bool: return "bool";
        case WireType::Byte: return "byte";
        case WireType::Short: return "short";
        case WireType::Int: return "int";
        case WireType::Long: return "long";
        case WireType::Float: return "float";
        case WireType::Double: return "double";
        case WireType::String: return "string";
        case WireType::Vector2: return "Vector2";
        case WireType::Vector3: return "position";
        case WireType::ByteArray: return "byte[]";
        case WireType::ShortArray: return "short[]";
        case WireType::IntArray: return "int[]";
        case WireType::FloatArray: return "float[]";
        case WireType::StringArray: return "string[]";
    }
    // Reached for a number outside the enum, which WireReader::peekType() can produce because it
    // casts a raw byte without a range check.
    return "?";
}

// The separator goes before every entry but the first, so {Bool, Short} gives "bool, short". An
// empty list gives "no arguments" instead of an empty string.
std::string wireTypeList(const std::vector<WireType>& types) {
    std::string out;
    for (size_t i = 0; i < types.size(); ++i) {
        if (i) out += ", ";
        out += wireTypeName(types[i]);
    }
    return out.empty() ? std::string("no arguments") : out;
}

std::vector<WireType> wireTypesOf(std::span<const WireValue> values) {
    std::vector<WireType> out;
    out.reserve(values.size());
    for (auto& v : values) out.push_back(v.type());
    return out;
}

namespace {
// Shows at most eight entries: ten ints 0 to 9 come out as "[0, 1, 2, 3, 4, 5, 6, 7, ...]", an
// empty array as "[]".
template <class T>
std::string joinArray(const std::vector<T>& a) {
    std::string s = "[";
    for (size_t i = 0; i < a.size() && i < 8; ++i) {
        if (i) s += ", ";
        if constexpr (std::is_same_v<T, std::string>) s += fmt::format("\"{}\"", a[i]);
        else s += fmt::format("{}", a[i]);
    }
    if (a.size() > 8) s += ", ...";
    return s + "]";
}
}  // namespace

std::string WireValue::describe() const {
    std::string name = wireTypeName(type());
    return std::visit(
        [&](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            // The order of the branches matters. Strings and byte arrays also have size(), so they
            // must be matched before the general size() branch, which is left with the short, int,
            // float and string arrays. A byte array shows its length alone, as in "byte[] of 3".
            if constexpr (std::is_same_v<T, std::monostate>) return name;
            else if constexpr (std::is_same_v<T, bool>) return name + (v ? " true" : " false");
            else if constexpr (std::is_same_v<T, uint8_t>) return fmt::format("{} {}", name, static_cast<int>(v));
            else if constexpr (std::is_same_v<T, std::string>) return fmt::format("{} \"{}\"", name, v);
            else if constexpr (std::is_same_v<T, Vector2>) return fmt::format("{} ({}, {})", name, v.x, v.y);
            else if constexpr (std::is_same_v<T, Vector3>) return fmt::format("{} ({}, {}, {})", name, v.x, v.y, v.z);
            else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) return fmt::format("{} of {}", name, v.size());
            else if constexpr (requires { v.size(); }) return name + " " + joinArray(v);
            else return fmt::format("{} {}", name, v);
        },
        v_);
}

}  // namespace bw
