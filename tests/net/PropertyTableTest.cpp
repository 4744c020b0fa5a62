#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "platform/net/PropertyTable.hpp"

namespace bw {
namespace {

// A kept value is read again after every kind of change and never stale, also when a table takes another's
// entries or a reader moves between tables.
TEST(PropertyTables, AKeptValueFollowsEveryChange) {
    struct Case {
        const char* what;
        std::function<void(PropertyTable&)> change;
        int32_t team;
    };
    PropertyTable other{{"TeamID", int32_t{9}}};
    const Case cases[] = {
        {"a key set", [](PropertyTable& t) { t.set("TeamID", int32_t{2}); }, 2},
        {"the same key set anew", [](PropertyTable& t) { t.set("TeamID", int32_t{3}); }, 3},
        {"another key set", [](PropertyTable& t) { t.set("PlayerRank", 1.5f); }, 3},
        {"a value of another type", [](PropertyTable& t) { t.set("TeamID", std::string("4")); }, 0},
        {"merged", [](PropertyTable& t) { t.merge({{"TeamID", int32_t{5}}}); }, 5},
        {"removed by a null in an update", [](PropertyTable& t) { t.merge({{"TeamID", WireValue()}}); }, 0},
        {"set again", [](PropertyTable& t) { t.set("TeamID", int32_t{6}); }, 6},
        {"erased", [](PropertyTable& t) { t.erase("TeamID"); }, 0},
        {"copied from another table", [&](PropertyTable& t) { t = other; }, 9},
        {"cleared", [](PropertyTable& t) { t.clear(); }, 0},
        {"moved in from a new table", [](PropertyTable& t) { t = PropertyTable{{"TeamID", int32_t{7}}}; }, 7},
        {"moved out", [](PropertyTable& t) { PropertyTable gone = std::move(t); }, 0},
    };
    PropertyTable table;
    KeptProperty<int32_t> team{"TeamID", 0};
    EXPECT_EQ(team.get(table), 0);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(table);
        EXPECT_EQ(team.get(table), c.team);
        EXPECT_EQ(team.get(table), c.team) << "read twice";
    }

    // One reader over two tables (an owner replaced by another player): each read is the table's own.
    PropertyTable a{{"TeamID", int32_t{1}}}, b{{"TeamID", int32_t{2}}};
    EXPECT_EQ(team.get(a), 1);
    EXPECT_EQ(team.get(b), 2);
    EXPECT_EQ(team.get(PropertyTable{}), 0);
    EXPECT_EQ(team.get(a), 1);
    b = a;
    EXPECT_EQ(team.get(b), 1) << "a copy reads as its original";
}

}  // namespace
}  // namespace bw
