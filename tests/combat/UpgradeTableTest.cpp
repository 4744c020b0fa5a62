/*
 * Checks that the shipped upgrade table loads without a single log line and has the expected
 * shape, that malformed JSON is refused with a telling message, and that an absent file fails to
 * load. Each test builds its own app and enters its scope before touching the table. Refusals are
 * judged twice: by the falsy result and by the text left in that app's log.
 */
#include <gtest/gtest.h>

#include "engine/EngineTestSupport.hpp"
#include "combat/UpgradeTable.hpp"
#include "platform/engine/App.hpp"

using namespace bw;

namespace {

std::unique_ptr<App> quietApp() { return test::makeApp("upgrades"); }

}  // namespace

TEST(UpgradeTable, ShippedTableHasThreeUpgradesForEachOfTheFiveCharacters) {
    auto app = quietApp();
    AppScope scope(*app);
    const UpgradeTable& table = UpgradeTable::Of(*app);
    // The streamed front() runs only when the check fails, so the list then holds at least one
    // line.
    EXPECT_TRUE(app->log().lines().empty()) << app->log().lines().front().text;
    ASSERT_EQ(table.characters.size(), 5u);
    for (int c = 1; c <= 5; ++c) {
        const CharacterUpgrades* rules = table.of(c);
        ASSERT_NE(rules, nullptr) << c;
        // Fatal on purpose: upgrades[2] is indexed next.
        ASSERT_EQ(rules->upgrades.size(), 3u) << c;
        // The third adds to one of the first two.
        EXPECT_TRUE(rules->upgrades[2].withOwned == rules->upgrades[0].id ||
                    rules->upgrades[2].withOwned == rules->upgrades[1].id)
            << c;
    }
    // The loop has already stopped the test if character 4 were null.
    const CharacterUpgrades* fourth = table.of(4);
    EXPECT_EQ(fourth->always.addHP, -40);
    EXPECT_EQ(fourth->always.armor, false);
    EXPECT_EQ(table.of(6), nullptr);
}

TEST(UpgradeTable, ABrokenDocumentIsRefusedWithWhereItBroke) {
    struct Case {
        const char* json;
        const char* says;
    };
    // Rows count from 0, so the second row is "row 1", while an upgrade is named by its id. 40000
    // fails because a signed 16-bit number ends at 32767.
    const Case cases[] = {
        {"[1]", "test: no \"characters\" list"},
        {"{\"characters\": [{\"upgrades\": []}]}", "row 0: a row needs a positive \"character\""},
        {"{\"characters\": [{\"character\": 1}]}", "\"upgrades\" is not a list"},
        {"{\"characters\": [{\"character\": 1, \"upgrades\": [{\"id\": 2}]}]}", "upgrade 2: it gives nothing"},
        {"{\"characters\": [{\"character\": 1, \"upgrades\": [{\"id\": 2, \"gives\": {\"damage\": 5}}]}]}",
         "unknown effect \"damage\""},
        {"{\"characters\": [{\"character\": 1, \"upgrades\": [{\"id\": 2, \"gives\": {\"addHP\": 40000}}]}]}",
         "\"addHP\" is not a whole number of 16 bits"},
        {"{\"characters\": [{\"character\": 1, \"upgrades\": [{\"id\": 2, \"gives\": {\"kind\": 7}}]}]}",
         "\"kind\" is not 1 to 4"},
        {"{\"characters\": [{\"character\": 1, \"upgrades\": [{\"id\": 4, \"gives\": {}, \"withOwned\": 3}]}]}",
         "\"withOwned\" and \"alsoGives\" go together"},
        {"{\"characters\": [{\"character\": 1, \"upgrades\": []}, {\"character\": 1, \"upgrades\": []}]}",
         "row 1: character 1 appears twice"},
    };
    for (const Case& c : cases) {
        // A new app per case, so a message logged by an earlier case cannot satisfy this one.
        auto app = quietApp();
        AppScope scope(*app);
        EXPECT_FALSE(UpgradeTable::Parse(c.json, "test")) << c.json;
        EXPECT_TRUE(app->log().contains(c.says))
            << c.json << "\n" << (app->log().lines().empty() ? "" : app->log().lines().back().text);
    }
}

TEST(UpgradeTable, AMissingFileLeavesTheSoldierWithoutUpgrades) {
    auto app = quietApp();
    AppScope scope(*app);
    EXPECT_FALSE(UpgradeTable::Load(app->assetsDir() / "data/no-such-table.json"));
    EXPECT_TRUE(app->log().contains("cannot be read"));
}
