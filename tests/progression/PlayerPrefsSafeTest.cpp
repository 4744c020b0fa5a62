/*
 * Pins down how PlayerPrefsSafe stores its values, by reading and editing the raw Prefs entries
 * beneath it. A text takes two entries: a decoy under the hash of its key, and the data under the
 * hash of the key with an underscore in front. The data is upper-case hexadecimal with a marker of
 * 64 digits set in after the first 6 bytes. Reading needs both the decoy and an intact marker;
 * otherwise the caller gets the default.
 */
#include <gtest/gtest.h>

#include "ProgressionTestSupport.hpp"
#include "platform/prefs/Prefs.hpp"
#include "progression/PlayerPrefsSafe.hpp"

using namespace bw;
using P = PlayerPrefsSafe;

namespace {

class SafePrefs : public testing::Test {
protected:
    std::unique_ptr<App> app = test::makeDevice();
    AppScope scope{*app};
    Prefs& prefs = app->prefs();
    // Mixes multi-byte characters, quotes and a backslash, so a slip in the handling of bytes or
    // escapes would show.
    const std::string json = R"({"name":"Игрок ☃ 名前","money":40,"quote":"\"'"})";

    std::string dataKey(std::string_view k) { return P::StringHash(std::string("_").append(k)); }
};

}  // namespace

TEST_F(SafePrefs, HashesAreUpperCaseSha256) {
    EXPECT_EQ(P::StringHash("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    EXPECT_EQ(P::StringHash(""), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    EXPECT_EQ(P::kMarkerText.size(), 14u);
    EXPECT_EQ(P::Marker(), P::StringHash(P::kMarkerText));
    EXPECT_EQ(P::kIntSalt & ~0xFFFFFF, 0);
    // An odd multiplier has an inverse modulo 2^32, so multiplying by it never maps two 32-bit
    // values to the same result.
    EXPECT_EQ(P::kIntMultiplier % 2, 1u);
}

TEST_F(SafePrefs, RoundTripKeepsTextExactlyAndHidesItBehindADecoy) {
    P::SetString(prefs, "Save", json);
    EXPECT_TRUE(P::HasKey(prefs, "Save"));
    EXPECT_EQ(P::GetString(prefs, "Save"), json);
    EXPECT_EQ(P::GetString("Save"), json) << "the current App's store is the same store";
    EXPECT_EQ(prefs.GetString(P::StringHash("Save")), P::kDecoy);
    std::string stored = prefs.GetString(dataKey("Save"));
    // 6 bytes take 12 hexadecimal digits, so the marker fills positions 12 to 75.
    EXPECT_EQ(stored.substr(12, 64), P::Marker());
    EXPECT_EQ(stored.find("money"), std::string::npos) << "the value is not readable at a glance";
    EXPECT_EQ(stored.substr(0, 12), "7B226E616D65") << "hex of '{\"name' in upper case";
    // Saving again leaves the decoy in place.
    P::SetString(prefs, "Save", "{\"second\":true}");
    EXPECT_EQ(prefs.GetString(P::StringHash("Save")), P::kDecoy);
    EXPECT_EQ(P::GetString(prefs, "Save"), "{\"second\":true}");
}

TEST_F(SafePrefs, EditedValuesFailOrPassByWhereTheyWereEdited) {
    P::SetString(prefs, "Save", json);
    const std::string stored = prefs.GetString(dataKey("Save"));
    auto flip = [](std::string s, size_t at) {
        // Gives a different digit that is still valid hexadecimal, so a refusal cannot come from a
        // bad character.
        s[at] = s[at] == '0' ? '1' : '0';
        return s;
    };
    struct Case {
        const char* what;
        std::string text;
        bool passes;
    };
    std::string oddLength = stored;
    // The marker is still whole here; only the last byte has lost half of its digits.
    oddLength.pop_back();
    std::string notHex = stored;
    notHex[stored.size() - 1] = 'G';
    const std::vector<Case> cases = {
        {"marker, first digit", flip(stored, 12), false},
        {"marker, last digit", flip(stored, 75), false},
        {"marker of another text", stored.substr(0, 12) + P::StringHash("some other text") + stored.substr(76), false},
        {"too short", stored.substr(0, 75), false},
        {"odd length", oddLength, false},
        {"not hexadecimal", notHex, false},
        {"data digit before the marker", flip(stored, 3), true},
        {"data digit after the marker", flip(stored, 80), true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        prefs.SetString(dataKey("Save"), c.text);
        EXPECT_EQ(P::HasKey(prefs, "Save"), c.passes);
        std::string got = P::GetString(prefs, "Save", "d");
        if (c.passes) {
            EXPECT_NE(got, "d");
            EXPECT_NE(got, json) << "the decoded text changes";
            // One changed digit alters one byte, so the text differs but its length stays.
            EXPECT_EQ(got.size(), json.size());
        } else {
            EXPECT_EQ(got, "d");
        }
    }
}

TEST_F(SafePrefs, ShortValuesAreRefusedAndKeepThePreviousValue) {
    P::SetString(prefs, "k", "abcdefg");  // 7 bytes: long enough
    EXPECT_EQ(P::GetString(prefs, "k"), "abcdefg");
    EXPECT_FALSE(app->log().contains("Save error"));
    // 6 bytes would all go in front of the marker; a value needs at least one more to follow it.
    P::SetString(prefs, "k", "abcdef");  // 6 bytes
    EXPECT_TRUE(app->log().contains("Save error"));
    EXPECT_EQ(P::GetString(prefs, "k"), "abcdefg") << "the previous value stays";

    P::SetString(prefs, "fresh", "abcdef");
    // The decoy is written even when the value itself is refused.
    EXPECT_EQ(prefs.GetString(P::StringHash("fresh")), P::kDecoy);
    EXPECT_FALSE(prefs.HasKey(dataKey("fresh"))) << "only the decoy is written";
    EXPECT_EQ(P::GetString(prefs, "fresh", "d"), "d");
}

TEST_F(SafePrefs, MissingDecoyMeansAbsent) {
    P::SetString(prefs, "Save", json);
    prefs.DeleteKey(P::StringHash("Save"));
    EXPECT_TRUE(prefs.HasKey(dataKey("Save")));
    EXPECT_EQ(P::GetString(prefs, "Save", "d"), "d");
    EXPECT_FALSE(P::HasKey(prefs, "Save"));
}

TEST_F(SafePrefs, OtherKeysAreCheckedAsIntegerPairs) {
    EXPECT_FALSE(P::HasKey(prefs, "Coins"));
    const int32_t a = -123456;
    prefs.SetInt(P::StringHash("Coins"), a);
    // An integer pair is the plain number under the hashed key and, under the data key, the hash
    // of that number XORed with the salt.
    prefs.SetInt(dataKey("Coins"), P::IntHash(a ^ P::kIntSalt));
    EXPECT_TRUE(P::HasKey(prefs, "Coins"));
    prefs.SetInt(dataKey("Coins"), P::IntHash(a ^ P::kIntSalt) + 1);
    EXPECT_FALSE(P::HasKey(prefs, "Coins"));
    // A text value under another key is not an integer pair.
    P::SetString(prefs, "Other", json);
    // HasKey checks this key as an integer pair and says no, although GetString can still read the
    // text.
    EXPECT_FALSE(P::HasKey(prefs, "Other"));
    EXPECT_EQ(P::GetString(prefs, "Other"), json);
}
