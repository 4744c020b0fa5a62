#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ArenaFixture.hpp"
#include "combat/Bullet.hpp"
#include "combat/Hits.hpp"
#include "combat/TargetAI.hpp"
#include "combat/MatchState.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/ParticleSystem.hpp"
#include "platform/anim/SpriteRenderer.hpp"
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

struct Shot {
    const char* what;
    uint8_t type;
    float speed;
    float fromX;  // at the target's height; the shot flies towards x = 0
    const char* sprite;
    float rotation;
    bool fliesOn;  // pierces the target and flies on for its last 1.5 s
};

// An arena with a practice target at the origin's height and a shooter, and its shots towards x = 0.
struct ShotRange {
    App app;
    AppScope scope;
    GameObject* shooter = nullptr;
    TargetAI* struck = nullptr;
    explicit ShotRange(const char* name) : app(test::arenaConfig(name)), scope(app) {
        if (!app.scenes().loadSceneNow("Game map_0") || !MatchState::inst() || !MatchState::inst()->tempGroup) return;
        GameObject* target = app.scenes().Instantiate("Target", {0, -1, 0});
        shooter = GameObject::Create("Shooter");
        app.Step(kFrame);
        struck = target ? target->GetComponent<TargetAI>() : nullptr;
    }
    Bullet* fire(uint8_t type, float speed, float fromX) {
        Bullet::Shot shot;
        shot.owner = shooter;
        shot.position = {fromX, -0.5f, 0};
        shot.direction = {fromX < 0 ? 1.0f : -1.0f, 0, 0};
        shot.type = type;
        shot.damage = 40;
        shot.speed = speed;
        shot.nickname = "Shooter";
        return Bullet::Launch(app, shot, nullptr);
    }
};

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

// A shot's object is reused once the shot is over, and the reused one is a new shot: it strikes the target the
// last one struck (a shot hits nothing twice), with its own sprite (a type without one shows the template's) and
// its own heading, and it goes when its own flight ends, a piercing one 1.5 s after its hit.
TEST(PooledEffects, AReusedShotIsANewShot) {
    ShotRange range("shots");
    ASSERT_NE(range.struck, nullptr);
    App& app = range.app;
    TargetAI* struck = range.struck;

    const std::vector<Shot> shots = {
        {"red, piercing", 3, 45, -2, "bullet_red", 0, true},
        {"plain, after it", 1, 30, 2, "bullet_basic", 180, false},
        {"red again", 3, 45, -2.5f, "bullet_red", 0, true},
        {"a type without a sprite, after a red one", 9, 30, 2, "bullet_basic", 180, false},
    };
    GameObject* first = nullptr;
    int hits = 0;
    for (const Shot& c : shots) {
        SCOPED_TRACE(c.what);
        Bullet* b = range.fire(c.type, c.speed, c.fromX);
        ASSERT_NE(b, nullptr);
        GameObject* g = &b->gameObject();
        if (!first) first = g;
        else EXPECT_EQ(g, first) << "reused";
        app.Step(kFrame);
        EXPECT_EQ(g->GetComponent<SpriteRenderer>()->sprite, c.sprite);
        EXPECT_NEAR(std::fmod(g->transform().rotationZ() + 360, 360.0f), c.rotation, 1e-3);

        auto inFlight = [&] { return shown("Bullet").size(); };
        for (int i = 0; i < 30 && struck->hitsTaken == hits; ++i) app.Step(kFrame);
        EXPECT_EQ(struck->hitsTaken, ++hits);
        app.Step(kFrame);
        EXPECT_EQ(inFlight(), c.fliesOn ? 1u : 0u);
        for (int i = 0; i < 85; ++i) app.Step(kFrame);  // 1.45 s after the hit
        EXPECT_EQ(inFlight(), c.fliesOn ? 1u : 0u);
        for (int i = 0; i < 6; ++i) app.Step(kFrame);
        EXPECT_EQ(inFlight(), 0u);
        EXPECT_EQ(struck->hitsTaken, hits) << "no second hit";
    }
}

// Shots are made ahead when the first is fired: a volley after it takes those instead of making objects, and each
// is a new shot as a reused one is (one Bullet, its own sprite or the template's, its own hit).
TEST(PooledEffects, AVolleyTakesShotsMadeAheadAsNewShots) {
    ShotRange range("ahead");
    ASSERT_NE(range.struck, nullptr);
    App& app = range.app;
    TargetAI* struck = range.struck;
    auto fire = [&](uint8_t type, float fromX) { return range.fire(type, 30, fromX); };
    auto holder = [] {
        for (auto& ch : MatchState::inst()->tempGroup->children())
            if (ch->alive() && ch->name == "Pooled Bullet") return ch.get();
        return static_cast<GameObject*>(nullptr);
    };
    ASSERT_NE(fire(1, -3), nullptr) << "the first shot is made as before";
    ASSERT_NE(holder(), nullptr);
    const size_t ahead = holder()->childCount();
    ASSERT_GT(ahead, 3u);
    for (int i = 0; i < 30 && struck->hitsTaken == 0; ++i) app.Step(kFrame);
    ASSERT_EQ(struck->hitsTaken, 1);

    struct Case {
        uint8_t type;
        float fromX;
        const char* sprite;
    };
    const Case volley[] = {{3, -2.2f, "bullet_red"}, {9, -2.4f, "bullet_basic"}, {1, -2.6f, "bullet_basic"}};
    const int hitsBefore = struck->hitsTaken;
    std::vector<GameObject*> shots;
    for (const Case& c : volley) {
        Bullet* b = fire(c.type, c.fromX);
        ASSERT_NE(b, nullptr);
        shots.push_back(&b->gameObject());
    }
    // The holder keeps the first shot, put away after its hit a frame ago (too fresh to be reused yet), and those
    // made ahead less the volley's.
    EXPECT_EQ(holder()->childCount(), ahead + 1 - std::size(volley)) << "no object made for the volley";
    app.Step(kFrame);
    for (size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<Bullet*> bullets;
        shots[i]->GetComponents(bullets);
        EXPECT_EQ(bullets.size(), 1u);
        EXPECT_EQ(shots[i]->GetComponent<SpriteRenderer>()->sprite, volley[i].sprite);
    }
    for (int i = 0; i < 30 && struck->hitsTaken < hitsBefore + 3; ++i) app.Step(kFrame);
    EXPECT_EQ(struck->hitsTaken, hitsBefore + 3);
}
