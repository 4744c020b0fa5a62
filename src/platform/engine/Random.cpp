/*
 * Draws repeatable pseudo-random numbers from four words of state expanded from one seed. Each
 * draw advances that shared state through nextU32, so adding, removing or reordering calls changes
 * what later calls return. An empty integer range returns early and uses no draw.
 */
#include "platform/engine/Random.hpp"

#include <cmath>

namespace bw {

void Random::InitState(uint32_t seed) {
    // Seed expansion of the classic Mersenne-style initialiser keeps neighbouring seeds apart.
    s_[0] = seed;
    s_[1] = s_[0] * 1812433253u + 1u;
    s_[2] = s_[1] * 1812433253u + 1u;
    s_[3] = s_[2] * 1812433253u + 1u;
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[3] = 1;
}

uint32_t Random::nextU32() {
    uint32_t t = s_[0] ^ (s_[0] << 11);
    s_[0] = s_[1];
    s_[1] = s_[2];
    s_[2] = s_[3];
    s_[3] = s_[3] ^ (s_[3] >> 19) ^ t ^ (t >> 8);
    return s_[3];
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // Widened to 64 bits because max - min can exceed int, as with a range from -2000000000 to
    // 2000000000.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(nextU32() % span));
}

float Random::value() { return static_cast<float>(nextU32() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu); }

float Random::Range(float min, float max) {
    float v = value();
    return min + (max - min) * v;
}

Vector2 Random::insideUnitCircle() {
    float angle = Range(0.0f, 2.0f * Mathf::PI);
    // The square root spreads points evenly by area: a quarter of the draws fall within radius
    // 0.5, which encloses a quarter of the circle.
    float r = std::sqrt(value());
    return {r * std::cos(angle), r * std::sin(angle)};
}

}  // namespace bw
