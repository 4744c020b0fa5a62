/*
 * Supplies the vector types, scalar helpers and rounding rules used for positions, angles and
 * whole-number results. The vectors are plain values that convert implicitly into each other:
 * going to 2D drops z, coming back sets it to 0. The scalar helpers build on one another, with
 * Clamp underneath the interpolation and wrapping functions. Rounding goes through a single
 * half-to-even function, which the narrowing template then limits to its target type.
 */
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace bw {

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr bool operator==(const Vector2&) const = default;
    float magnitude() const { return std::sqrt(x * x + y * y); }
    constexpr float sqrMagnitude() const { return x * x + y * y; }
    // A length of 1e-5 or less gives the zero vector, which avoids dividing by zero; callers must
    // not assume the result has length 1.
    Vector2 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? Vector2{x / m, y / m} : Vector2{};
    }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
};
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}  // NOLINT: implicit like the engine this mirrors
    constexpr operator Vector2() const { return {x, y}; }   // NOLINT
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr bool operator==(const Vector3&) const = default;
    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
// Because t is clamped, the result does not run past the ends: Lerp(10, 20, 1.5) gives 20, not 25.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// Returns the target itself once it is within maxDelta, so repeated steps land on it without
// overshooting: from 0 to 10 by 3 goes 3, 6, 9, 10. A negative maxDelta moves away from the
// target.
inline float MoveTowards(float cur, float target, float maxDelta) {
    if (std::fabs(target - cur) <= maxDelta) return target;
    return cur + (target > cur ? maxDelta : -maxDelta);
}
// Zero counts as positive, so the result is never 0.
inline float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
// The tolerance grows with the larger magnitude, about 0.001 at 1000, but has a floor near 9.5e-7
// so that values around zero can still match.
inline bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.1920929e-7f * 8);
}
// Wraps t into [0, length).
inline float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
// Gives the shortest signed turn, above -180 and up to 180. From 350 to 10, the difference -340
// wraps to 20; from 10 to 350, 340 becomes -20.
inline float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    return d > 180.0f ? d - 360.0f : d;
}
}  // namespace Mathf

// Rounds to the nearest whole number, halves to even ("banker's rounding"). The one rounding rule of the game.
inline double RoundHalfEven(double v) { return std::nearbyint(v); }  // default FE_TONEAREST is half-to-even

// Rounds half to even, then narrows to Int; values outside Int's range are clamped (with *clamped set).
template <class Int>
Int RoundToInt(double v, bool* clamped = nullptr) {
    // Rounding comes before the range test: for uint8_t, 255.4 becomes 255 and fits, while 255.5
    // becomes 256 and is clamped to 255.
    double r = RoundHalfEven(v);
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    bool out = !(r >= lo && r <= hi);  // NaN counts as out of range
    if (clamped) *clamped = out;
    // NaN has no nearer limit, so it becomes 0.
    if (out) return std::isnan(r) ? Int{0} : (r < lo ? std::numeric_limits<Int>::min() : std::numeric_limits<Int>::max());
    return static_cast<Int>(r);
}

}  // namespace bw
