/*
 * Checks that weather drawn from a room's seed comes out alike on several devices, and that two
 * groups of pictures trade visibility over time. The first test has each device redraw its weather
 * and compares plain snapshots of the result. The second drives one fade coroutine frame by frame
 * in a lone App.
 */
#include <gtest/gtest.h>

#include "ArenaRoom.hpp"
#include "arena/ClimateController.hpp"
#include "arena/SwitchGroupObjects.hpp"
#include "platform/anim/ParticleSystem.hpp"
#include "platform/anim/SpriteRenderer.hpp"

using namespace bw;

namespace {

struct Weather {
    bool falling;
    bool shown;
    uint32_t seed;
    float speed, wind, rate, rateMax;
    // Floats are compared exactly, so a peer whose draws differ even slightly does not match.
    bool operator==(const Weather&) const = default;
};

Weather weatherOn(App& a, float chance) {
    AppScope s(a);
    auto* c = GameObject::Find("Weather")->GetComponent<ClimateController>();
    c->UpdateSettings(chance);
    ParticleSystem& ps = *c->weather;
    return {c->falling(), ps.gameObject().activeSelf(), ps.randomSeed, ps.simulationSpeed, ps.velocityOverLifetimeX,
            ps.emission.rateOverTime, ps.emission.rateOverTimeMax};
}

}  // namespace

// Every peer draws the weather from the room's seed: the same on all, a late joiner included, without a message.
TEST(Weather, TheSameOnEveryPeerOfARoom) {
    test::ArenaRoom m;
    m.roomSeed = 987654;
    m.join("Alpha", 1, 1);
    m.join("Bravo", 2, 2);
    Weather a = weatherOn(m.app(0), 1);
    EXPECT_TRUE(a.falling && a.shown);
    EXPECT_EQ(a.seed, 987654u);
    EXPECT_GE(a.speed, 0.2f);
    EXPECT_LE(a.speed, 0.3f);
    EXPECT_GE(a.wind, -23.0f);
    EXPECT_LE(a.wind, 23.0f);
    EXPECT_GE(a.rate, 220.0f);
    EXPECT_LE(a.rateMax, 260.0f * 7);
    // Both ends of the emission range carry one common factor between 1 and 7, so their ratio
    // stays 260/220 whatever the seed draws. A factor of 7 gives 1540 to 1820.
    EXPECT_FLOAT_EQ(a.rateMax / a.rate, 260.0f / 220.0f);
    EXPECT_EQ(weatherOn(m.app(1), 1), a);
    m.join("Charlie", 3, 3);
    EXPECT_EQ(weatherOn(m.app(2), 1), a);

    // With the default chance of 0 nothing falls (the seed's first draw is not exactly 0).
    Weather dry = weatherOn(m.app(0), 0);
    EXPECT_FALSE(dry.falling);
    EXPECT_FALSE(dry.shown);
}

TEST(Weather, PictureGroupsCrossFade) {
    App app(test::arenaConfig("switch"));
    AppScope s(app);
    GameObject* root = GameObject::Create("Sign");
    auto* sw = root->AddComponent<SwitchGroupObjects>();
    GameObject* one = GameObject::Create("One", root);
    GameObject* two = GameObject::Create("Two", root);
    GameObject* lamp = GameObject::Create("Lamp", root);
    auto* r1 = one->AddComponent<SpriteRenderer>();
    auto* r2 = two->AddComponent<SpriteRenderer>();
    r1->color.a = 0;
    r2->color.a = 1;
    sw->GroupOne = {r1};
    sw->GroupTwo = {r2};
    sw->GroupOne_ObjectsSetActive = {lamp};
    lamp->SetActive(false);
    sw->switchingOnGroup = 1;
    sw->StartCoroutine(sw->Switching());
    EXPECT_FALSE(sw->canSwitching);
    // 60 frames are one second, enough for the whole fade. The 40 frames further down add about
    // 0.67 s, just past the 0.6 s wait before switching is allowed again.
    app.StepFrames(60);
    EXPECT_FLOAT_EQ(r1->color.a, 1);
    EXPECT_FLOAT_EQ(r2->color.a, 0);
    EXPECT_TRUE(lamp->activeSelf());
    app.StepFrames(40);
    EXPECT_TRUE(sw->canSwitching) << "ready again 0.6 s after the fade";
}
