/*
 * Defines the typed value that WireWriter writes and WireReader reads back, along with the tag
 * that names its type on the wire. The value is a variant whose index is the tag, so type() is a
 * plain cast and no separate tag can drift from the data. WireTypeOf maps a C++ type to its tag,
 * and the WireScalar concept built on it decides what a WireValue can be made from and what
 * WireReader::payload() accepts.
 */
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/engine/Math.hpp"

namespace bw {

// The value types a message can carry. The numbering is the wire tag and the index of WireValue's storage.
enum class WireType : uint8_t {
    // A new type must take the same position here and in WireValue::Storage, since type() casts
    // one to the other. Reordering entries changes the bytes on the wire.
    Null,
    Bool,
    Byte,
    Short,
    Int,
    Long,
    Float,
    Double,
    String,
    Vector2,
    Vector3,
    ByteArray,
    ShortArray,
    IntArray,
    FloatArray,
    StringArray,
};
// StringArray is 15, so the count is 16 and the reader refuses tags from 16 up. A type added after
// StringArray must replace it here. It also needs an entry in WireReader's kFixedSizes, where a
// left-out one would be 0, meaning no payload.
inline constexpr uint8_t kWireTypeCount = static_cast<uint8_t>(WireType::StringArray) + 1;

const char* wireTypeName(WireType t);
// "bool, short, string" for logs.
std::string wireTypeList(const std::vector<WireType>& types);

// Declared without a body, so a type with no specialization below has no value and fails
// WireScalar instead of being converted. uint16_t, for one, is not accepted.
template <class T>
struct WireTypeOf;
template <> struct WireTypeOf<bool> { static constexpr WireType value = WireType::Bool; };
template <> struct WireTypeOf<uint8_t> { static constexpr WireType value = WireType::Byte; };
template <> struct WireTypeOf<int16_t> { static constexpr WireType value = WireType::Short; };
template <> struct WireTypeOf<int32_t> { static constexpr WireType value = WireType::Int; };
template <> struct WireTypeOf<int64_t> { static constexpr WireType value = WireType::Long; };
template <> struct WireTypeOf<float> { static constexpr WireType value = WireType::Float; };
template <> struct WireTypeOf<double> { static constexpr WireType value = WireType::Double; };
template <> struct WireTypeOf<std::string> { static constexpr WireType value = WireType::String; };
template <> struct WireTypeOf<Vector2> { static constexpr WireType value = WireType::Vector2; };
template <> struct WireTypeOf<Vector3> { static constexpr WireType value = WireType::Vector3; };
template <> struct WireTypeOf<std::vector<uint8_t>> { static constexpr WireType value = WireType::ByteArray; };
template <> struct WireTypeOf<std::vector<int16_t>> { static constexpr WireType value = WireType::ShortArray; };
template <> struct WireTypeOf<std::vector<int32_t>> { static constexpr WireType value = WireType::IntArray; };
template <> struct WireTypeOf<std::vector<float>> { static constexpr WireType value = WireType::FloatArray; };
template <> struct WireTypeOf<std::vector<std::string>> { static constexpr WireType value = WireType::StringArray; };

template <class T>
concept WireScalar = requires { WireTypeOf<std::remove_cvref_t<T>>::value; };

// One typed value: a remote-call argument, a property value or a stream entry. Null marks a removed property.
class WireValue {
public:
    using Storage = std::variant<std::monostate, bool, uint8_t, int16_t, int32_t, int64_t, float, double, std::string,
                                 Vector2, Vector3, std::vector<uint8_t>, std::vector<int16_t>, std::vector<int32_t>,
                                 std::vector<float>, std::vector<std::string>>;

    WireValue() = default;
    // Builds exactly the alternative named by T, with no numeric conversion: WireValue(5) holds an
    // int, and a short needs an int16_t argument. The caller's C++ type therefore decides the tag
    // sent. Lvalues are copied, rvalues moved.
    template <WireScalar T>
    WireValue(T&& v) : v_(std::in_place_type<std::remove_cvref_t<T>>, std::forward<T>(v)) {}  // NOLINT
    // String literals arrive here because a char array is not a WireScalar. The pointer must not
    // be null, as std::string is built from it.
    WireValue(const char* s) : v_(std::string(s)) {}                                             // NOLINT
    WireValue(std::string_view s) : v_(std::string(s)) {}                                        // NOLINT

    static WireValue null() { return {}; }

    WireType type() const { return static_cast<WireType>(v_.index()); }
    bool isNull() const { return v_.index() == 0; }
    template <class T>
    bool is() const { return std::holds_alternative<T>(v_); }
    // Null when another type is held, so the type can be tested and read in one step. The pointer
    // refers into this value and does not outlive a change of its type.
    template <class T>
    const T* get() const { return std::get_if<T>(&v_); }
    template <class T>
    T* get() { return std::get_if<T>(&v_); }
    const Storage& storage() const { return v_; }

    // Values of different types are unequal even when the numbers match: a short 5 is not an int
    // 5. A float or double NaN is unequal to itself.
    bool operator==(const WireValue& o) const { return v_ == o.v_; }
    // A short readable form for logs: `short 12`, `string "abc"`.
    std::string describe() const;

private:
    Storage v_;
};

std::vector<WireType> wireTypesOf(std::span<const WireValue> values);

}  // namespace bw
