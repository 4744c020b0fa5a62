/*
 * Checks how a Culture turns numbers into text and how one is looked up by name. English and
 * Russian cultures are held side by side and given the same values, so a separator leaking from
 * one into the other shows up. Names that cannot be resolved must give English rather than an
 * error.
 */
#include <gtest/gtest.h>

#include "platform/text/Culture.hpp"

using namespace bw;

TEST(Culture, GroupedNumbersFollowTheCulture) {
    Culture en = Culture::Get("en-US");
    Culture ru = Culture::Get("ru-RU");
    struct Case {
        int64_t value;
        const char* en;
        const char* ru;
    } cases[] = {
        {0, "", ""},
        {7, "7", "7"},
        {1234, "1,234", "1\u00A0234"},
        {1234567, "1,234,567", "1\u00A0234\u00A0567"},
        {-2500, "-2,500", "-2\u00A0500"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(en.FormatGrouped(c.value), c.en) << c.value;
        EXPECT_EQ(ru.FormatGrouped(c.value), c.ru) << c.value;
    }
    // Fractions round to whole numbers, halves away from zero; what rounds to nothing shows nothing.
    EXPECT_EQ(en.FormatGrouped(1234.5), "1,235");
    // A true half: rounding to the even neighbour would give 2 here and 1,234 for the line before.
    EXPECT_EQ(en.FormatGrouped(2.5), "3");
    EXPECT_EQ(en.FormatGrouped(0.4), "");
    EXPECT_EQ(en.FormatGrouped(-0.4), "");
}

TEST(Culture, TwoDecimals) {
    Culture en = Culture::Get("en-US");
    Culture ru = Culture::Get("ru-RU");
    EXPECT_EQ(en.FormatFixed2(0), "0.00");
    // The carry has to run through both decimals into the whole part: 29.996 becomes 30.00, not
    // 29.100 or 29.99.
    EXPECT_EQ(en.FormatFixed2(29.996), "30.00");
    // Fixed numbers carry no group separator, unlike grouped ones.
    EXPECT_EQ(en.FormatFixed2(1234.5), "1234.50");
    EXPECT_EQ(ru.FormatFixed2(3.14159), "3,14");
    // 0.125 is exact in binary, so this is a real half; rounding to even would give 0.12.
    EXPECT_EQ(en.FormatFixed2(0.125), "0.13");
}

TEST(Culture, UnknownNamesFallBackToEnglish) {
    for (const char* name : {"", "!!", "xx-YY", "en_US_POSIX_extra_garbage_that_is_long"})
        EXPECT_EQ(Culture::Get(name).name(), "en-US") << name;
    EXPECT_EQ(Culture().name(), "en-US");
    EXPECT_EQ(Culture::Get("ru-RU").name(), "ru-RU");
}
