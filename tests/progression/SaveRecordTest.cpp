/*
 * Checks the save record as plain data: its JSON text, the level and rank arithmetic, and the
 * rules that fill or upgrade a player's record. The tests build a record by hand or take one from
 * SaveRules, apply a conversion or rule, and compare the fields, so no scene is loaded. Only the
 * test of mistyped keys opens an app, because it reads the log.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ProgressionTestSupport.hpp"
#include "platform/engine/Random.hpp"
#include "progression/LevelCurve.hpp"
#include "progression/SaveData.hpp"
#include "progression/SaveRules.hpp"
#include "progression/SaveSerialization.hpp"

using namespace bw;

namespace {

// Compared as a whole vector, so a renamed, moved, missing or extra key fails. A new field must be
// entered here at the place where it is written, and given a value in fullRecord.
const std::vector<std::string> kStoredOrder = {
    "accountCreatedAt", "name", "availableCharacters", "availableWeapons", "availableSkills",
    "availableWeaponsInShop", "lastBuyOpportunity", "friendsList", "folderAmmo", "curQuests",
    "curAmountsForQuests", "todaysQuestsCached", "curTimeLimitationForQuests", "advancedControl",
    "DisableBanner", "hasReward", "DevMode", "hasConsent", "megaPurchaser", "rang", "money", "btc", "rank",
    "level", "winsInARow", "loserInARow", "character", "weapon", "rankingWins", "rankingLoses", "rankingMMR",
    "winInARowChallenge_TicksLimit", "winInARowChallenge_Wins", "UID", "gift_NY2022", "gift_NY2023"};

// Sets a value for each key in kStoredOrder, so a field lost on the way through JSON shows up in
// the comparison.
SaveSerialization fullRecord() {
    SaveSerialization s;
    s.accountCreatedAt = 638000000000000000LL;
    s.name = "Ёжик \"quoted\" 名";
    s.availableCharacters = {1, 3};
    s.availableWeapons = {4, 9};
    s.availableSkills = {1, 5};
    s.availableWeaponsInShop = {1, 2, 18};
    s.lastBuyOpportunity = 7;
    s.friendsList = {"12345_67890", "09876_54321"};
    s.folderAmmo = 1;
    s.curQuests = {3, 11};
    s.curAmountsForQuests = {0.1f, 2.75f};
    s.todaysQuestsCached = {3, 11, 14};
    // Ticks need exact 64-bit integers. Doubles of this size lie 128 apart, so going through one
    // would turn the final 1 into 0.
    s.curTimeLimitationForQuests = 638000000000000001LL;
    s.advancedControl = s.DisableBanner = s.hasReward = s.DevMode = s.hasConsent = s.megaPurchaser = true;
    s.rang = 9000000000LL;
    s.money = -5;
    // Needs all 17 significant digits; printed as 0.3 it would read back as a different double.
    s.btc = 0.30000000000000004;
    s.rank = 6;
    s.level = 20;
    s.winsInARow = 2;
    s.loserInARow = 1;
    s.character = 5;
    s.weapon = 9;
    s.rankingWins = 10;
    s.rankingLoses = 4;
    s.rankingMMR = 2147483547;
    s.winInARowChallenge_TicksLimit = 638000000000000002LL;
    s.winInARowChallenge_Wins = 3;
    s.UID = "38205_71964";
    s.gift_NY2022 = s.gift_NY2023 = true;
    return s;
}

}  // namespace

TEST(SaveRecord, StoredJsonHasEveryFieldInOrderAndReadsBackEqual) {
    SaveSerialization s = fullRecord();
    std::string text = s.ToJson();
    // ordered_json keeps the keys as they stand in the text; plain nlohmann::json would sort them
    // by name and hide a wrong order.
    auto j = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, kStoredOrder);
    EXPECT_TRUE(j["rang"].is_number_integer());
    EXPECT_TRUE(j["btc"].is_number_float());
    EXPECT_TRUE(j["DevMode"].is_boolean());
    // 0.1f widened to double would print as 0.10000000149011612.
    EXPECT_EQ(j["curAmountsForQuests"].dump(), "[0.1,2.75]") << "floats keep their short form";
    auto back = SaveSerialization::FromJson(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == s);
    EXPECT_TRUE(SaveData(*back) == s) << "the live form carries every field";
}

// FromJson judges each key by itself: a value of the wrong type or range leaves its field blank
// and puts the key in the log, while the other keys are still read.
TEST(SaveRecord, MissingAndMistypedKeysLeaveOnlyTheirFieldEmpty) {
    auto app = test::makeDevice();
    AppScope scope(*app);
    auto s = SaveSerialization::FromJson(
        R"({"money": "lots", "rang": 7, "name": 5, "curQuests": [1, "x"], "curAmountsForQuests": [0.5],
            "folderAmmo": 70000, "level": 1.5, "btc": 2, "UID": "11111_22222", "unknownKey": {}, "DevMode": 1})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->money, 0);
    EXPECT_EQ(s->rang, 7);
    EXPECT_EQ(s->name, "");
    EXPECT_TRUE(s->curQuests.empty()) << "one bad entry spoils the list, keeping quests and amounts aligned";
    EXPECT_EQ(s->curAmountsForQuests, std::vector<float>{0.5f});
    // Cutting 70000 down to 16 bits would give 4464; the value is refused instead.
    EXPECT_EQ(s->folderAmmo, 0) << "out of the 16-bit range";
    // 1.5 is not shortened to 1.
    EXPECT_EQ(s->level, 0);
    EXPECT_EQ(s->btc, 2.0) << "a whole number is a number";
    EXPECT_EQ(s->UID, "11111_22222");
    EXPECT_FALSE(s->DevMode);
    EXPECT_TRUE(s->availableWeapons.empty());
    for (const char* key : {"'money'", "'name'", "'curQuests'", "'folderAmmo'", "'level'", "'DevMode'"})
        EXPECT_TRUE(app->log().contains(key)) << key;
    EXPECT_FALSE(app->log().contains("'rang'"));

    // These give no record at all, not a blank one: text that does not parse, a value other than
    // an object, and a byte that is not UTF-8.
    for (const char* bad : {"", "not json", "[1,2]", "\"text\"", "{\"money\": 1", "{\"name\":\"\xff\"}"})
        EXPECT_FALSE(SaveSerialization::FromJson(bad)) << bad;
}

// By default nlohmann's dump throws on invalid UTF-8, which would keep the whole record from being
// written. Only the start of the name is compared, so what replaces the bad byte is left open.
TEST(SaveRecord, InvalidUtf8InANameStillWrites) {
    SaveSerialization s;
    s.name = "bad \xff byte";
    auto back = SaveSerialization::FromJson(s.ToJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name.substr(0, 4), "bad ");
}

// CalculateLevel climbs at most one level per call, unless rang has reached the last threshold.
// RepairLevel goes directly to the level that rang has earned.
TEST(SaveRecord, LevelRules) {
    LevelCurve curve;
    // The index is the level, so four entries make 3 the top level.
    curve.expPointsByLevel = {0, 100, 300, 600};
    EXPECT_EQ(curve.maxLevel(), 3);
    struct Case {
        int level;
        int64_t rang;
        int calculated;  // CalculateLevel
        int repaired;    // the start-up repair
    };
    // Level 0 with rang 320 has passed 100 and 300: CalculateLevel stops at 1, the repair goes on
    // to 2. Level 7 is clamped to 3 and stays there despite rang 10.
    const Case cases[] = {
        {1, 650, 3, 3},   // straight to the top level
        {1, 450, 2, 2},   // one step only
        {0, 320, 1, 2},   // from scratch on repair
        {0, 99, 0, 0},
        {2, 320, 2, 2},
        {3, 600, 3, 3},
        {7, 10, 3, 3},    // clamped into the table first
        {-4, 150, 1, 1},
        {0, -5, 0, -1},   // below the first threshold
        {-1, 100000, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " rang " << c.rang);
        SaveBase a;
        a.level = c.level;
        a.rang = c.rang;
        // Copied before CalculateLevel changes a, so both rules start from the same record.
        SaveBase b = a;
        curve.CalculateLevel(a);
        EXPECT_EQ(a.level, c.calculated);
        curve.RepairLevel(b);
        EXPECT_EQ(b.level, c.repaired);
    }
    // A large gain shows its further levels at later calls.
    curve.expPointsByLevel = {0, 100, 300, 600, 1000};
    // 650 is now below the last threshold, 1000, so the jump to the top does not apply and the
    // level climbs singly to 3.
    SaveBase s;
    s.rang = 650;
    std::vector<int> seen;
    for (int call = 0; call < 4; ++call) {
        curve.CalculateLevel(s);
        seen.push_back(s.level);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 3}));
}

TEST(SaveRecord, RankThresholds) {
    LevelCurve curve;  // the default rating thresholds
    struct Case {
        int mmr, rank;
    };
    for (Case c : {Case{0, 0}, Case{999, 0}, Case{1000, 1}, Case{2999, 2}, Case{6665, 5}, Case{6666, 6},
                   Case{2147483547, 6}, Case{-20, 0}}) {
        SaveBase s;
        // Starting from 3 shows that the rank follows from the rating alone, both upwards and
        // downwards.
        s.rank = 3;
        s.rankingMMR = c.mmr;
        curve.SetRankByMMR(s);
        EXPECT_EQ(s.rank, c.rank) << c.mmr;
    }
    SaveBase s;
    s.rankingMMR = 2000;
    curve.SetRankByMMR(s);
    ASSERT_EQ(s.rank, 2);
    s.rankingMMR = 1995;
    EXPECT_TRUE(curve.RankDown(s));
    EXPECT_EQ(s.rank, 1);
    EXPECT_FALSE(curve.RankDown(s)) << "no further fall at the same rating";
    // Unlike CalculateLevel, RankUp passes several ranks in one call, here from 1 to 6.
    s.rankingMMR = 1000000;
    EXPECT_TRUE(curve.RankUp(s));
    EXPECT_EQ(s.rank, 6);
    EXPECT_FALSE(curve.RankUp(s));
}

TEST(SaveRecord, NewPlayerAndOldRecordRules) {
    Random random(5), codes(6);
    SaveData s = SaveRules::NewPlayer(1234, random);
    EXPECT_EQ(s.accountCreatedAt, 1234);
    EXPECT_EQ(s.money, 40);
    EXPECT_EQ(s.availableWeapons, std::vector<int>{4});
    EXPECT_EQ(s.availableSkills, (std::vector<int>{1, 5, 9, 13, 17}));
    EXPECT_EQ(s.availableWeaponsInShop, (std::vector<int>{1, 2, 3, 4, 7, 8, 11, 13, 16}));
    EXPECT_TRUE(s.UID.empty()) << "the ID is made when the record is completed";

    // The ID: ten distinct digits, "_" after the fifth; many draws stay in shape.
    for (int i = 0; i < 200; ++i) {
        std::string uid = SaveRules::GenerateUID(codes);
        ASSERT_EQ(uid.size(), 11u);
        ASSERT_EQ(uid[5], '_');
        std::string digits = uid.substr(0, 5) + uid.substr(6);
        std::sort(digits.begin(), digits.end());
        ASSERT_EQ(digits, "0123456789") << uid;
    }

    SaveBase old;
    old.availableWeapons = {1, 2};
    old.weapon = 1;
    // Weapon 1 is taken away and 4 is chosen, but 4 is not yet in the list; Compatibility adds it
    // further down.
    SaveRules::UpgradeStartingWeapon(old);
    EXPECT_EQ(old.availableWeapons, std::vector<int>{2});
    EXPECT_EQ(old.weapon, 4);
    EXPECT_EQ(old.folderAmmo, 1);
    old.availableWeapons.push_back(1);
    SaveRules::UpgradeStartingWeapon(old);
    EXPECT_EQ(old.availableWeapons, (std::vector<int>{2, 1})) << "the upgrade runs once";

    LevelCurve curve;
    curve.expPointsByLevel = {0, 100};
    old.weapon = 2;
    SaveRules::Compatibility(old, curve, codes);
    EXPECT_EQ(old.availableWeapons, (std::vector<int>{2, 1, 4}));
    EXPECT_EQ(old.weapon, 4) << "weapon 4 was missing: it is given back and chosen";
    EXPECT_EQ(old.UID.size(), 11u);
    std::string uid = old.UID;
    SaveRules::Compatibility(old, curve, codes);
    EXPECT_EQ(old.UID, uid) << "an existing ID stays";

    // An account matches by name, and its ID then replaces even an existing one.
    const DeveloperAccount devs[] = {{"Dev One", "00000_11111"}};
    old.name = "Dev One";
    SaveRules::Compatibility(old, curve, codes, devs);
    EXPECT_EQ(old.UID, uid) << "only in developer mode";
    old.DevMode = true;
    SaveRules::Compatibility(old, curve, codes, devs);
    EXPECT_EQ(old.UID, "00000_11111");
}

TEST(SaveRecord, ShippedLevelTableIsValid) {
    auto table = LevelCurve::LoadExpPoints(std::filesystem::path(BW_ASSETS_DIR) / "data" / "expPointsByLevel.json");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->front(), 0);
    EXPECT_GE(table->size(), 15u);
    // adjacent_find looks for a neighbour pair where the first is greater or equal, so reaching
    // the end means that no threshold repeats or falls.
    EXPECT_TRUE(std::adjacent_find(table->begin(), table->end(), std::greater_equal<>()) == table->end())
        << "strictly ascending";
}
