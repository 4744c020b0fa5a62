#pragma once
#include <cstdint>

#include "platform/engine/Math.hpp"

namespace bw {

// Xorshift128 generator: the same seed draws the same values on every device.
class Random {
public:
    Random(uint32_t seed = 0)  // NOLINT: default-constructible inside per-App state
        { InitState(seed); }
    void InitState(uint32_t seed);

    uint32_t nextU32();
    // Integer range excludes max; returns min when max <= min.
    int Range(int min, int max);
    // Float range includes both ends.
    float Range(float min, float max);
    // A value in [0, 1].
    float value();
    Vector2 insideUnitCircle();

private:
    uint32_t s_[4];
};

}  // namespace bw
