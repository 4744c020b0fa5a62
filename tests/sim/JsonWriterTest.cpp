#include <gtest/gtest.h>

#include <string>

#include "driver/JsonWriter.hpp"

using bw::driver::JsonWriter;

TEST(JsonWriter, StringsAreEscapedAndBytesThatAreNotUtf8Replaced) {
    const std::string replacement = "\xEF\xBF\xBD";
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
        std::string out;
        JsonWriter::escape(c.text, out);
        EXPECT_EQ(out, c.written) << c.text;
    }
}

TEST(JsonWriter, CommasGoBetweenElementsAtEveryDepth) {
    std::string out;
    JsonWriter w(out);
    w.beginObject().key("frame").value(3).key("soldiers").beginArray();
    w.beginObject().key("x").fixed4(1.5f).key("dead").value(false).endObject();
    w.beginObject().key("x").fixed4(-0.25).endObject();
    w.endArray().key("empty").beginArray().endArray().key("n").value(uint64_t{7}).endObject();
    EXPECT_EQ(out, R"({"frame":3,"soldiers":[{"x":1.5000,"dead":false},{"x":-0.2500}],"empty":[],"n":7})");
}
