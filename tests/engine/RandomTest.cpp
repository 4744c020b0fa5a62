/*
 * Pins down two pieces of engine maths: the bounds and repeatability of the seeded generator, and
 * the rounding that sends halves to the even neighbour and clamps when it narrows to a small
 * integer type.
 */
#include <gtest/gtest.h>

#include "platform/engine/Math.hpp"
#include "platform/engine/Random.hpp"

using namespace bw;

TEST(Random, RangesAndSeeding) {
    Random r(42);
    bool sawMinInt = false;
    for (int i = 0; i < 10000; ++i) {
        int v = r.Range(3, 6);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 6) << "integer ranges exclude the maximum";
        sawMinInt |= v == 3;
        float f = r.Range(-1.5f, 2.5f);
        ASSERT_GE(f, -1.5f);
        ASSERT_LE(f, 2.5f);
        Vector2 p = r.insideUnitCircle();
        ASSERT_LE(p.sqrMagnitude(), 1.0001f);
    }
    EXPECT_TRUE(sawMinInt);
    EXPECT_EQ(r.Range(5, 5), 5);
    // An empty or reversed range gives back its first argument.
    EXPECT_EQ(r.Range(5, 2), 5);
    Random a(7), b(7), c(8);
    EXPECT_EQ(a.nextU32(), b.nextU32());
    EXPECT_NE(a.nextU32(), c.nextU32());
    a.InitState(7);
    b.InitState(7);
    EXPECT_EQ(a.Range(0.0f, 1.0f), b.value());
}

TEST(Rounding, HalvesToEvenAndClampedNarrowing) {
    const std::pair<double, double> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, -0}, {-1.5, -2}, {2.4, 2}, {2.6, 3}};
    for (auto [in, out] : cases) EXPECT_EQ(RoundHalfEven(in), out) << in;
    bool clamped = false;
    EXPECT_EQ(RoundToInt<int16_t>(40000.2, &clamped), 32767);
    EXPECT_TRUE(clamped);
    // -32768.4 rounds to -32768, which still fits, so the call has to clear the flag that the one
    // before it set.
    EXPECT_EQ(RoundToInt<int16_t>(-32768.4, &clamped), -32768);
    EXPECT_FALSE(clamped);
    EXPECT_EQ(RoundToInt<uint8_t>(-3, &clamped), 0);
    EXPECT_TRUE(clamped);
}
