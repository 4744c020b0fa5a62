/*
 * Compares the JSON writer's output with expected text byte for byte: string escapes, commas
 * between elements, and fixed decimals. Each check writes into a TextBuffer that the writer only
 * refers to, then reads the result through view(). For decimals the fmt library supplies the
 * expected text, so the writer has to agree with its rounding, signs and special values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <fmt/format.h>

#include "driver/JsonWriter.hpp"

using bw::driver::JsonWriter;
using bw::driver::TextBuffer;

TEST(JsonWriter, StringsAreEscapedAndBytesThatAreNotUtf8Replaced) {
    // The UTF-8 form of U+FFFD. One is written for each rejected byte, not for each bad sequence:
    // the three bytes of the surrogate half give three.
    const std::string replacement = "\xEF\xBF\xBD";
    // The NUL case passes its length, 5, because a plain literal would end at the zero byte.
    // "\xff" and "a" are separate literals because a hex escape would take the a as another digit.
    const struct {
        std::string text, written;
    } cases[] = {
        {"Alpha", "Alpha"},
        {"Say \"hi\"", "Say \\\"hi\\\""},
        {"back\\slash", "back\\\\slash"},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {std::string("nul\0x", 5), "nul\\u0000x"},
        {"\x01\x1f", "\\u0001\\u001f"},
        {"Привет é", "Привет é"},  // two-byte sequences
        {"€ 𝄞", "€ 𝄞"},            // three and four bytes
        {"\xff" "a", replacement + "a"},
        {"cut \xD0", "cut " + replacement},
        {"\xC0\xAF", replacement + replacement},                          // overlong '/'
        {"\xED\xA0\x80", replacement + replacement + replacement},        // a surrogate half
        {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},  // past U+10FFFF
    };
    for (const auto& c : cases) {
        TextBuffer out;
        JsonWriter::escape(c.text, out);
        EXPECT_EQ(out.view(), c.written) << c.text;
    }
}

TEST(JsonWriter, CommasGoBetweenElementsAtEveryDepth) {
    TextBuffer out;
    JsonWriter w(out);
    // The float 1.5f and the double -0.25 go through the same call and both get four decimals. The
    // empty array counts as an element, so a comma follows it before "n".
    w.beginObject().key("frame").value(3).key("soldiers").beginArray();
    w.beginObject().key("x").fixed4(1.5f).key("dead").value(false).endObject();
    w.beginObject().key("x").fixed4(-0.25).endObject();
    w.endArray().key("empty").beginArray().endArray().key("n").value(uint64_t{7}).endObject();
    EXPECT_EQ(out.view(), R"({"frame":3,"soldiers":[{"x":1.5000,"dead":false},{"x":-0.2500}],"empty":[],"n":7})");

    // The text grows under a writer, in one long piece and in many small ones, keeping what it holds.
    TextBuffer grown;
    JsonWriter g(grown);
    // The name arrives as one piece of 5000 bytes, then 3000 numbers add 13890 more with their
    // commas. The finished text is 18894 bytes long.
    const std::string name(5000, 'n');
    std::string expected = "[\"" + name + "\"";
    g.beginArray().value(name);
    for (int i = 0; i < 3000; ++i) {
        g.value(i);
        expected += "," + std::to_string(i);
    }
    g.endArray();
    EXPECT_EQ(grown.view(), expected + "]");
}

// The trace's decimals must be exactly what the formatting library prints, bit pattern by bit pattern.
TEST(JsonWriter, DecimalsMatchTheLibraryOnEveryKindOfNumber) {
    // Each call gets a new buffer and writer, so no comma or earlier text can mix into the number
    // being compared.
    auto written = [](auto write) {
        TextBuffer out;
        JsonWriter w(out);
        write(w);
        return std::string(out.view());
    };
    auto check = [&](double d) {
        // Narrowing changes the value, so the float's text is compared with what the library
        // prints for the float, not for d.
        const float f = static_cast<float>(d);
        EXPECT_EQ(written([&](JsonWriter& w) { w.fixed4(d); }), fmt::format("{:.4f}", d)) << d;
        EXPECT_EQ(written([&](JsonWriter& w) { w.fixed4(f); }), fmt::format("{:.4f}", f)) << f;
        EXPECT_EQ(written([&](JsonWriter& w) { w.fixed3(f); }), fmt::format("{:.3f}", f)) << f;
    };
    // These include negative zero, negatives that round to zero, carries into the integer part,
    // subnormals, very large values, infinities and NaN.
    const double cases[] = {0.0, -0.0, 1.5, -0.25, 0.00005, -0.00004, 0.00015, 0.03125, -0.03125, 1.40625,
                            0.0625, 0.0005, 0.0015, 2.5e-4, 1e-300, -1e-310, 4.9e-324, 0.9999499999, 0.99995,
                            9999.99995, 123456.78125, 99999999999999.98, 1e14, -1e14, 1e15, 3.4e38, 1e300,
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (double d : cases) check(d);
    // Every odd multiple of 1/32 below 64 is an exact tie at the fourth decimal, of 1/16 at the third.
    for (int k = -4096; k <= 4096; ++k) check(k / 32.0);
    // The fixed seed repeats the same generator sequence on every run, so a failing number can be
    // reproduced.
    std::mt19937_64 rng(20261224);
    for (int i = 0; i < 30000; ++i) {
        std::uniform_real_distribution<double> exponent(-12, 15);
        // Drawing the exponent spreads the magnitudes evenly over the decades from 1e-12 to 1e15.
        // Drawing the value itself would give almost only large numbers.
        double d = std::pow(10.0, exponent(rng)) * (rng() & 1 ? 1 : -1);
        check(d);
        uint64_t bits = rng();
        double any;
        // Copying 64 random bits into a double reaches patterns that arithmetic rarely produces,
        // such as NaNs and subnormals.
        std::memcpy(&any, &bits, sizeof any);
        check(any);
    }
}
