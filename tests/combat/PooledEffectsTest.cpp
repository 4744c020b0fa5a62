#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArenaFixture.hpp"
#include "combat/Hits.hpp"
#include "combat/MatchState.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/ParticleSystem.hpp"
#include "platform/ui/Text.hpp"

using namespace bw;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// What the arena's temporary group shows of one popup template: the live objects of that name.
std::vector<GameObject*> shown(std::string_view name) {
    std::vector<GameObject*> out;
    for (auto& ch : MatchState::inst()->tempGroup->children())
        if (ch->alive() && ch->activeInHierarchy() && ch->name == name) out.push_back(ch.get());
    return out;
}

struct Popup {
    const char* what;
    Vector3 at;
    int16_t damage;
    float greenLoss;
    int coins;
};

}  // namespace

// Damage and money numbers are reused once their two seconds are over: a reused one shows its own hit only (its
// number, colour, coins and clip, where it was asked for), never the one it showed before, and it is gone again
// after its own two seconds.
TEST(PooledEffects, AReusedNumberShowsItsOwnHitOnly) {
    App app(test::arenaConfig("pool"));
    AppScope scope(app);
    ASSERT_TRUE(app.scenes().loadSceneNow("Game map_0"));
    ASSERT_TRUE(MatchState::inst() && MatchState::inst()->tempGroup);
    app.Step(kFrame);

    const std::vector<Popup> popups = {
        {"critical", {1, 2, 0}, 120, 0.76f, 9},
        {"plain after it", {-3, 0.5f, 0}, 45, 0, 2},
        {"critical again", {5, -1, 0}, 7, 0.76f, 0},
    };
    GameObject* firstNumber = nullptr;
    GameObject* firstCoins = nullptr;
    for (const Popup& p : popups) {
        SCOPED_TRACE(p.what);
        const double shownAt = app.time().time;
        Hits::damagePopup(app, p.at, p.damage, p.greenLoss);
        Hits::moneyPopup(app, p.at, p.coins);
        app.Step(kFrame);
        std::vector<GameObject*> numbers = shown("DamageCount"), coins = shown("MoneyCount");
        ASSERT_EQ(numbers.size(), 1u);
        ASSERT_EQ(coins.size(), 1u);
        if (!firstNumber) {
            firstNumber = numbers[0];
            firstCoins = coins[0];
        } else {
            EXPECT_EQ(numbers[0], firstNumber) << "reused";
            EXPECT_EQ(coins[0], firstCoins) << "reused";
        }
        const Text* t = numbers[0]->GetComponent<Text>();
        EXPECT_EQ(t->text, std::to_string(p.damage));
        EXPECT_FLOAT_EQ(t->color.r, 1);
        EXPECT_FLOAT_EQ(t->color.g, 1 - p.greenLoss);
        EXPECT_FLOAT_EQ(t->color.b, 1);
        EXPECT_FLOAT_EQ(numbers[0]->transform().position().x, p.at.x);
        EXPECT_FLOAT_EQ(numbers[0]->transform().position().y, p.at.y);
        // The rise and fade the drawer shows run from this hit.
        EXPECT_DOUBLE_EQ(numbers[0]->GetComponent<Animator>()->stateStartTime(0), shownAt);
        EXPECT_EQ(numbers[0]->GetComponent<Animator>()->currentState(0), "DamageCount");
        const ParticleSystem* ps = coins[0]->GetComponentInChildren<ParticleSystem>();
        ASSERT_NE(ps, nullptr);
        EXPECT_TRUE(ps->isPlaying());
        EXPECT_FLOAT_EQ(ps->emission.rateOverTime, static_cast<float>(p.coins));
        EXPECT_FLOAT_EQ(coins[0]->transform().position().x, p.at.x);

        for (int i = 0; i < 60 * 2 + 3; ++i) app.Step(kFrame);
        EXPECT_TRUE(shown("DamageCount").empty());
        EXPECT_TRUE(shown("MoneyCount").empty());
    }
}
