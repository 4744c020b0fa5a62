#pragma once
#include <cstdint>

namespace bw {

class Collider2D;

struct Utils {
    // Tests value >= max first, so with min > max the result is max for every value >= max and min otherwise.
    static int64_t Clamp(int64_t value, int64_t min, int64_t max) {
        if (value >= max) return max;
        if (value > min) return value;
        return min;
    }
    // Distance between the point of a closest to b's position and the point of b closest to a's position.
    static float ClosestDistance(const Collider2D& a, const Collider2D& b);
};

}  // namespace bw
