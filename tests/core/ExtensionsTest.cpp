/*
 * Pins down the small helpers shared by the game code: integer parsing with a fallback, replacing
 * event handlers, shuffling, reading one row of a grid, and clamping. Most tests here need no App;
 * the shuffle test makes one and enters its scope before it touches the shared random generator.
 * The cases lean towards the edges, such as overflow, empty lists and a row past the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Extensions.hpp"
#include "core/Utils.hpp"
#include "platform/engine/App.hpp"

using namespace bw;

TEST(Extensions, ToIntParsesOrFallsBack) {
    // The fallback is 5 and no valid case parses to 5, so a fallback cannot pass for a parsed
    // value. The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int
    // before the minus is applied.
    const std::pair<const char*, int> cases[] = {
        {"12", 12}, {"-7", -7}, {"+3", 3}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"abc", 5}, {"", 5}, {"99999999999", 5}, {"2147483648", 5}, {"12a", 5}, {"1.5", 5}, {"-", 5},
        {"+-5", 5}, {"-+5", 5}, {"++5", 5}, {"+", 5},
    };
    for (auto [text, want] : cases) EXPECT_EQ(Extensions::ToInt(text, 5), want) << '"' << text << '"';
}

TEST(Extensions, SetListenerLeavesExactlyOneHandler) {
    UnityEvent click;
    int a = 0, b = 0;
    click.AddListener([&] { ++a; });
    // Two handlers are added so that SetListener has to clear the whole list, not just replace one
    // entry.
    click.AddListener([&] { ++a; });
    Extensions::SetListener(click, [&] { ++b; });
    Extensions::SetListener(click, [&] { ++b; });  // rebinding each time a screen is shown
    click.Invoke();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    UnityEventT<int> changed;
    int got = 0;
    Extensions::SetListener<int>(changed, [&](int v) { got = v; });
    changed.Invoke(9);
    EXPECT_EQ(got, 9);
}

TEST(Extensions, ShuffleIsAPermutationAndSmallListsDrawNothing) {
    AppConfig cfg;
    cfg.echoLog = false;
    App app(cfg);
    AppScope scope(app);
    std::vector<int> empty, one{4};
    // A copy of the generator, not a reference. Its next number equals the shared generator's next
    // number only if the two shuffles in between drew nothing.
    Random before = Extensions::rng();
    Extensions::Shuffle(empty);
    Extensions::Shuffle(one);
    EXPECT_EQ(one, std::vector<int>{4});
    EXPECT_EQ(Extensions::rng().nextU32(), before.nextU32()) << "no draw was consumed";

    std::vector<char> pool{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    auto sorted = pool;
    // Collected over five rounds, because a single fair shuffle may leave the order as it was.
    bool moved = false;
    for (int i = 0; i < 5; ++i) {
        Extensions::Shuffle(pool);
        moved |= pool != sorted;
        // Sorts a copy, so the next round goes on from the shuffled order.
        auto check = pool;
        std::sort(check.begin(), check.end());
        EXPECT_EQ(check, sorted);
    }
    EXPECT_TRUE(moved);
}

TEST(Extensions, SliceRowYieldsOneRowInColumnOrder) {
    Extensions::Array2D<int> grid(3, 4);
    // Each cell spells out its place: row 1, column 2 holds 12. A mixed-up row or column therefore
    // shows in the values.
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 4; ++c) grid.at(r, c) = static_cast<int>(r * 10 + c);
    std::vector<int> row;
    for (int v : Extensions::SliceRow(grid, 1)) row.push_back(v);
    EXPECT_EQ(row, (std::vector<int>{10, 11, 12, 13}));
    // Begin and end come from two separate calls, so iterators over the same row must be
    // comparable across slices.
    std::vector<int> again(Extensions::SliceRow(grid, 1).begin(), Extensions::SliceRow(grid, 1).end());
    EXPECT_EQ(again, row) << "each iteration is fresh";
    // Rows run from 0 to 2; row 3 is one past the end and reads as empty.
    EXPECT_EQ(Extensions::SliceRow(grid, 3).size(), 0u);
}

TEST(Utils, ClampTestsTheMaximumFirst) {
    struct Row {
        int64_t v, lo, hi, want;
    };
    // Two rows have a minimum of 10 above a maximum of 5, where the order of the tests matters: 7
    // exceeds 5 and gives 5, though testing the minimum first would give 10. 4 does not exceed 5,
    // so the minimum applies and gives 10.
    const Row rows[] = {{5, 0, 5, 5}, {0, 0, 5, 0}, {-3, 0, 5, 0}, {3, 0, 5, 3}, {9, 0, 5, 5},
                        {7, 10, 5, 5}, {4, 10, 5, 10}, {INT64_MIN, INT64_MIN, INT64_MAX, INT64_MIN}};
    for (auto& r : rows) EXPECT_EQ(Utils::Clamp(r.v, r.lo, r.hi), r.want) << r.v << " " << r.lo << " " << r.hi;
}
