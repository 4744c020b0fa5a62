/*
 * Tests reading JSON from text and from files, and taking numbers out of it, mostly with input
 * that is broken, too deep, too large or of the wrong kind. Failures come back as a false or empty
 * result plus an error text, in which the tests look for an expected fragment. The file tests
 * write into a directory named after the process and remove it at their end.
 */
#include "platform/engine/JsonRead.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

namespace bw {
namespace {

// Makes the directory but not the file. The process id keeps test runs going on at the same time
// apart.
std::filesystem::path scratch(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("bw-jsonread-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

// What a broken or hostile document gets: one line naming the source and the place, never an exception.
TEST(JsonRead, BrokenDocumentsAreOneLineNamingTheSourceAndPlace) {
    // The expected text need only occur within the error. In the first case column 16 is where
    // 1e400 begins on its line; in the deep arrays the 201st bracket is the first one past the
    // limit of 200.
    struct Case {
        const char* name;
        std::string text;
        const char* expect;
    } cases[] = {
        {"number out of range", "{\n  \"position\": [1e400, 0]\n}", "f.json: malformed JSON, number overflow parsing '1e400' at line 2, column 16"},
        {"truncated", "{\"a\": [1, 2", "f.json: malformed JSON, parse error at line 1"},
        {"deep arrays", std::string(70000, '['), "f.json: nested deeper than 200 levels at line 1, column 201"},
        {"deep objects", [] {
             std::string t;
             for (int i = 0; i < 300; ++i) t += "{\"c\":";
             return t;
         }(), "nested deeper than 200 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(parseJson(c.text, "f.json", error));
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    }
    std::string error;
    // Exactly 200 levels is the deepest nesting accepted by default.
    std::string deepButAllowed = std::string(200, '[') + std::string(200, ']');
    EXPECT_TRUE(parseJson(deepButAllowed, "f.json", error)) << error;
    // The outer list uses up the one level allowed. The second string opens with an escaped quote,
    // so a scan taking that for the string's end would count the braces after it.
    EXPECT_TRUE(parseJson(R"(["[[[[", "\"{{{{"])", "f.json", error, {.maxDepth = 1})) << "brackets in strings";
}

TEST(JsonRead, OnlyRegularFilesAreRead) {
    auto fifo = scratch("settings.json");
    // mkfifo fails when the path exists, so a leftover has to go first.
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string text, error;
    // A plain open of a pipe for reading blocks until someone opens it for writing, which nobody
    // does here, so the test would hang.
    EXPECT_FALSE(readRegularFile(fifo, text, error)) << "returns at once instead of waiting for a writer";
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    std::filesystem::remove(fifo);

    EXPECT_FALSE(readRegularFile(fifo.parent_path(), text, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(readRegularFile(fifo, text, error));
    EXPECT_NE(error.find("cannot be read (no such file)"), std::string::npos) << error;

    // The temporary stream closes at the end of this statement, so the text is written out before
    // it is read back.
    std::ofstream(fifo) << "{\"a\": 1}";
    auto doc = readJsonFile(fifo, error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ((*doc)["a"], 1);
    // The file holds 8 bytes, over the limit of 4 passed here.
    EXPECT_FALSE(readRegularFile(fifo, text, error, 4));
    EXPECT_NE(error.find("more than the 4"), std::string::npos) << error;
    std::filesystem::remove_all(fifo.parent_path());
}

// Table files share one shape check, so a caller can trust the member it asked for.
TEST(JsonRead, ATableIsAnObjectWithTheMemberOfItsKind) {
    struct Case {
        const char* text;
        bool list;
        const char* expect;  // empty: accepted
    } cases[] = {
        {R"({"clips": {"a": 1}})", false, ""},
        {R"({"prices": [1, 2]})", true, ""},
        {R"({"clips": [1]})", false, "t.json: no \"clips\" object"},
        {R"({"prices": {}})", true, "t.json: no \"prices\" list"},
        {R"([{"clips": {}}])", false, "t.json: no \"clips\" object"},
        {R"({"other": {}})", false, "t.json: no \"clips\" object"},
        {R"({"clips": )", false, "t.json: malformed JSON"},
    };
    auto file = scratch("t.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Opening truncates the file, so nothing of a longer previous case remains.
        std::ofstream(file) << c.text;
        std::string error;
        auto doc = readJsonTable(file, c.list ? "prices" : "clips", c.list, error);
        EXPECT_EQ(doc.has_value(), *c.expect == 0);
        if (*c.expect) {
            EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        }
    }
    std::filesystem::remove_all(file.parent_path());
}

// A number is taken only when it fits the target exactly; a plain get<int>() of 1e20 is undefined and of
// 4294967616 reads 320.
TEST(JsonRead, NumbersFitTheirTargetOrAreRefused) {
    using nlohmann::json;
    // Starts at 7 to show whether a refusal writes to it: two inputs are too large for an int, one
    // has a fraction and one is a string.
    int i = 7;
    EXPECT_FALSE(jsonNumber(json::parse("4294967616"), i));
    EXPECT_FALSE(jsonNumber(json::parse("1e20"), i));
    EXPECT_FALSE(jsonNumber(json::parse("2.5"), i));
    EXPECT_FALSE(jsonNumber(json::parse("\"3\""), i));
    EXPECT_EQ(i, 7) << "a refused number leaves the target alone";
    EXPECT_TRUE(jsonNumber(json::parse("-2147483648"), i));
    EXPECT_EQ(i, INT32_MIN);
    EXPECT_TRUE(jsonNumber(json::parse("3.0"), i));
    EXPECT_EQ(i, 3);

    uint32_t u = 0;
    // A negative must not wrap round to a large value, and 4294967296 is one past the largest
    // uint32_t.
    EXPECT_FALSE(jsonNumber(json::parse("-1"), u));
    EXPECT_FALSE(jsonNumber(json::parse("4294967296"), u));
    EXPECT_TRUE(jsonNumber(json::parse("4294967295"), u));
    EXPECT_EQ(u, UINT32_MAX);
    int16_t s = 0;
    EXPECT_FALSE(jsonNumber(json::parse("70000"), s));

    float f = 0;
    // A float ends near 3.4e38, while the double below can hold the same 1e300.
    EXPECT_FALSE(jsonNumber(json::parse("1e300"), f)) << "beyond a float";
    EXPECT_TRUE(jsonNumber(json::parse("-12"), f));
    EXPECT_EQ(f, -12.0f);
    double d = 0;
    EXPECT_TRUE(jsonNumber(json::parse("1e300"), d));
}

}  // namespace
}  // namespace bw
