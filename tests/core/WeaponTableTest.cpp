/*
 * Covers the path from authored weapon data to the numbers the game plays with. Weapon::OnValidate
 * derives rate, damage per second and times to kill, and WeaponTable reads rows into a list
 * indexed by weapon id. One test loads the shipped table and holds it to the game's needs; another
 * feeds in broken rows and documents. Splitting the banned word list is checked at the end.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/EngineTestSupport.hpp"
#include "core/BanWords.hpp"
#include "core/WeaponTable.hpp"
#include "platform/engine/App.hpp"

using namespace bw;

namespace {

std::unique_ptr<App> quietApp() { return test::makeApp("data"); }

// Sets only the authored fields the derivation needs, then runs OnValidate by hand, because
// assigning a field does not update the derived ones.
Weapon derived(int16_t damage, float rpm) {
    Weapon w;
    w.damage = damage;
    w.FireRPM = rpm;
    w.TypeBullet = TypeBullet::Red;
    w.OnValidate();
    return w;
}

}  // namespace

TEST(Weapon, DerivationFollowsTheAuthoredFields) {
    // 60 / 600 gives 0.1 s between shots, and 30 damage every 0.1 s gives 300 a second. Time to
    // kill is the number of hits, rounded up to whole ones, times that interval.
    Weapon w = derived(30, 600);
    EXPECT_FLOAT_EQ(w.fireRate, 0.1f);
    EXPECT_EQ(w.typeBullet, 3);
    EXPECT_FLOAT_EQ(w.DPS, 300);
    EXPECT_FLOAT_EQ(w.TTK_300HP, 1.0f);       // 10 hits
    EXPECT_FLOAT_EQ(w.TTK_200HP, 0.7f);       // 6.67 -> 7 hits
    // A critical hit counts 1.5 times the damage, here 45.
    EXPECT_FLOAT_EQ(w.TTK_300HP_Crit, 0.7f);  // 45 a hit: 6.67 -> 7
    EXPECT_FLOAT_EQ(w.TTK_200HP_Crit, 0.5f);  // 4.44 -> 5

    // DPS rounds halves to the even neighbour.
    EXPECT_FLOAT_EQ(derived(5, 30).DPS, 2);  // 2.5
    // Both halves are needed: 2.5 goes down to 2 and 3.5 goes up to 4, which neither rounding up
    // nor cutting off would give.
    EXPECT_FLOAT_EQ(derived(7, 30).DPS, 4);  // 3.5

    // Bare hands never kill by bullets.
    EXPECT_TRUE(std::isinf(derived(0, 60).TTK_300HP));
    EXPECT_FLOAT_EQ(derived(0, 60).DPS, 0);
}

TEST(WeaponTable, ShippedTableCoversEveryWeaponTheGameUses) {
    auto app = quietApp();
    AppScope scope(*app);
    auto table = WeaponTable::Load(app->assetsDir() / "data/weapons.json");
    ASSERT_TRUE(table);
    // Any complaint about a shipped row fails here. The message is built only on failure, so
    // front() is not called on an empty list.
    EXPECT_TRUE(app->log().lines().empty()) << app->log().lines().front().text;
    ASSERT_EQ(table->guns.size(), 19u);  // ids 0..18; 19 is not a weapon
    // Bare hands have no sprite, so the list is one shorter and the sprite of weapon id sits at id
    // - 1.
    EXPECT_EQ(table->spritesOfWeapons.size(), 18u);

    const auto& hands = table->guns[0];
    EXPECT_EQ(hands.damage, 0);
    EXPECT_EQ(hands.bulletSpeed, 0);

    std::set<WeaponCategory> categories;
    for (size_t id = 1; id < table->guns.size(); ++id) {
        const Weapon& w = table->guns[id];
        SCOPED_TRACE(w.name);
        EXPECT_GT(w.damage, 0);
        EXPECT_GT(w.bulletSpeed, 0);
        EXPECT_FALSE(w.name.empty());
        EXPECT_FALSE(table->spritesOfWeapons[id - 1].empty());
        EXPECT_FLOAT_EQ(w.fireRate, 60.0f / w.FireRPM);
        EXPECT_EQ(w.typeBullet, static_cast<uint8_t>(w.TypeBullet));
        categories.insert(w.weaponCategory);
        // Only Gauss-class guns fire bullets fast enough to turn into Gauss bullets.
        EXPECT_EQ(w.bulletSpeed >= 100, w.weaponCategory == WeaponCategory::Gauss);
    }
    // The set drops repeats, so seven means seven different categories are in use.
    EXPECT_EQ(categories.size(), 7u);
    // The burst gun's three shots (0.176 s) must fit inside its interval.
    EXPECT_GT(table->guns[10].fireRate / 1.3f, 0.176f);
}

TEST(WeaponTable, BadRowsAreDroppedWithoutShiftingIds) {
    auto app = quietApp();
    AppScope scope(*app);
    // Five entries are refused: the zero rate, the second id 2, a damage of 40000 that does not
    // fit int16_t, the unknown bullet type and the bare string.
    auto table = WeaponTable::Parse(R"({"weapons": [
        {"id": 0, "name": "Hands", "damage": 0, "FireRPM": 60},
        {"id": 1, "name": "Zero rate", "damage": 10, "FireRPM": 0},
        {"id": 2, "name": "Pistol", "damage": 25, "FireRPM": 300, "TypeBullet": "Blue", "weaponCategory": 1, "sprite": "p"},
        {"id": 2, "name": "Again", "damage": 1, "FireRPM": 1},
        {"id": 3, "name": "Huge", "damage": 40000, "FireRPM": 100},
        {"id": 4, "name": "Odd kind", "damage": 5, "FireRPM": 100, "TypeBullet": "Plasma"},
        {"id": 5, "name": "Rifle", "damage": 30, "FireRPM": 600, "bulletSpeed": 35, "weaponCategory": "AR"},
        "junk"
    ]})",
                                    "test");
    ASSERT_TRUE(table);
    // The size follows the highest id kept, 5, not the number of good rows, which is three.
    ASSERT_EQ(table->guns.size(), 6u);
    // Of two rows with the same id, the first one stays.
    EXPECT_EQ(table->guns[2].name, "Pistol");
    EXPECT_EQ(table->guns[2].TypeBullet, TypeBullet::Blue);
    EXPECT_EQ(table->spritesOfWeapons[1], "p");
    // A category may be given by name, as here, or by number, as in the row with id 2.
    EXPECT_EQ(table->guns[5].weaponCategory, WeaponCategory::AR);
    EXPECT_FLOAT_EQ(table->guns[5].fireRate, 0.1f);
    // A refused row leaves a default weapon in its place, so the rifle is still found at index 5.
    for (int hole : {1, 3, 4}) EXPECT_EQ(table->guns[hole].damage, 0) << hole;
    EXPECT_EQ(app->log().count("skipped"), 5u);
    EXPECT_EQ(app->log().count("is missing"), 3u);

    // Here the whole document is refused, not single rows. 1e400 is valid JSON syntax but too
    // large for a double, so it fails in another way than the cut-off text.
    for (const char* broken : {"{", "[]", R"({"weapons": {}})", R"({"weapons": []})", R"({"weapons": [{"id": 1e400}]})"}) {
        // Without this, a message from the previous case would satisfy the check below.
        app->log().clear();
        EXPECT_FALSE(WeaponTable::Parse(broken, "broken")) << broken;
        EXPECT_TRUE(app->log().contains("Weapon table broken")) << broken;
    }
}

TEST(BanWords, SpacesGoAndEmptyPiecesStay) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"bad, worse,, vile word", {"bad", "worse", "", "vileword"}},
        {"one", {"one"}},
        {"", {""}},
        {"a,", {"a", ""}},
    };
    // Spaces are taken out everywhere, not just at the ends, so "vile word" becomes one word. The
    // number of pieces is the number of commas plus one, which is why an empty text still gives
    // one empty piece.
    for (auto& c : cases) EXPECT_EQ(ParseBanWords(c.text), c.words) << c.text;
}
