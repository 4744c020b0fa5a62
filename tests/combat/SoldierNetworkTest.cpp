#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "NetArena.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/input/Input.hpp"
#include "platform/net/NetPlayer.hpp"
#include "platform/net/RoomCore.hpp"

using namespace bw;

namespace {

// Device A owns a soldier; device B holds its copy.
struct TwoDevices : ::testing::Test {
    test::NetArena room;
    App* a = nullptr;
    App* b = nullptr;
    CharacterControl* mine = nullptr;  // on A
    CharacterControl* copy = nullptr;  // on B

    void SetUp() override {
        room.match = false;
        a = &room.add("A");
        b = &room.add("B");
        ASSERT_TRUE(room.join(*a));
        ASSERT_TRUE(room.join(*b));
        mine = room.spawnSoldier(*a, {-4, -1, 0});
        ASSERT_NE(mine, nullptr);
        ASSERT_TRUE(room.stepUntil([&] { return (copy = test::NetArena::copyOf(*b, *mine)) != nullptr; }));
        ASSERT_TRUE(room.stepUntil([&] { return near(copy->transform().position().x, -4); }));
    }
    static bool near(float v, float to) { return std::fabs(v - to) < 1e-4f; }
    float copyX() const { return copy->transform().position().x; }
    void placeMine(float x) {
        AppScope s(*a);
        mine->transform().setPosition({x, -1, 0});
    }
    // Steps until B has taken in a streamed x of `x`, and returns B's copy position before that frame.
    float stepUntilReceived(float x) {
        float before = copyX();
        for (int i = 0; i < 60; ++i) {
            before = copyX();
            room.step();
            if (near(copy->networkPosition.x, x)) return before;
        }
        ADD_FAILURE() << "B never received x = " << x;
        return before;
    }
};

struct FollowCase {
    float dx;
    bool jumps;
    bool backward;
};

}  // namespace

TEST_F(TwoDevices, RemoteCopyGlidesUnderThreeUnitsAndJumpsFromThree) {
    ASSERT_TRUE(mine->isLocal());
    ASSERT_FALSE(copy->isLocal());
    const float speed = copy->speedConst;  // nothing slows the copy
    copy->multipleBackwardSpeed = 0.67f;
    const std::vector<FollowCase> cases = {
        {2.0f, false, false}, {2.99f, false, false}, {3.0f, true, false}, {4.5f, true, false},
        {-2.0f, false, true}, {-3.0f, true, true},
    };
    mine->verticalStick = -33;  // the aim angle travels with the position
    float at = -4;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "dx " << c.dx);
        float target = at + c.dx;
        placeMine(target);
        float before = stepUntilReceived(target);
        float moved = copyX() - before;
        if (c.jumps) {
            EXPECT_FLOAT_EQ(copyX(), target);
        } else {
            // Far behind, the catch-up factor is at its cap of 5; backward it is scaled like walking backward.
            float step = room.kFrame * 5 * speed * (c.backward ? 0.67f : 1.0f);
            EXPECT_NEAR(std::fabs(moved), step, 1e-3f);
            EXPECT_EQ(moved > 0, c.dx > 0);
            const std::string& state = copy->currentBody()->GetComponent<Animator>()->currentState(0);
            EXPECT_EQ(state, c.backward ? "WalkBackward1" : "Walk1");
            // Then it closes in without passing the target.
            float last = std::fabs(target - copyX());
            for (int i = 0; i < 60 && !near(copyX(), target); ++i) {
                room.step();
                float d = std::fabs(target - copyX());
                EXPECT_LE(d, last);
                last = d;
            }
        }
        EXPECT_TRUE(near(copyX(), target));
        EXPECT_EQ(copy->verticalStick, -33);
        at = target;
    }
}

TEST_F(TwoDevices, CopyFollowsAcrossTheSeamInsteadOfSlidingThroughTheArena) {
    CyclicSpace* onA = nullptr;
    {
        AppScope s(*a);
        onA = CyclicSpace::Instance();
    }
    const float left = onA->leftX(), right = onA->rightX();
    const float glide = room.kFrame * 5 * copy->speedConst;

    // The far-side position arrives: the copy is carried over the seam, keeping its distance to the edge, and
    // then glides the short rest of the way instead of jumping or crossing the arena.
    struct SeamCase {
        const char* what;
        float from, to, carriedTo;
    };
    const std::vector<SeamCase> cases = {
        {"right to left", right - 0.2f, left + 0.6f, left - 0.2f},
        {"left to right", left + 0.2f, right - 0.6f, right + 0.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        placeMine(c.from);
        stepUntilReceived(c.from);
        room.step(30);
        ASSERT_TRUE(near(copyX(), c.from));
        placeMine(c.to);
        stepUntilReceived(c.to);
        float towards = c.to > c.carriedTo ? 1.0f : -1.0f;
        // Gliding against its facing, the copy moves at its backward factor like any walk.
        float factor = towards * static_cast<float>(copy->facingRightInt) < 0 ? copy->multipleBackwardSpeed : 1.0f;
        EXPECT_NEAR(copyX(), c.carriedTo + towards * glide * factor, 1e-3f);
        room.step(30);
        EXPECT_NEAR(copyX(), c.to, 1e-3f);
    }

    // Walking: A crosses the right edge and comes in at the left; its copy on B never goes through the middle.
    placeMine(right - 0.5f);
    stepUntilReceived(right - 0.5f);
    room.step(30);
    test::ArenaHandles ha;
    {
        AppScope s(*a);
        ha.find();
        ha.left->press({1, 0});
    }
    ASSERT_TRUE(room.stepUntil([&] { return mine->transform().position().x < 0; }, 120));
    float wrappedAt = mine->transform().position().x;
    EXPECT_GT(wrappedAt, left);
    EXPECT_LT(wrappedAt, left + 0.5f);
    {
        AppScope s(*a);
        ha.left->release();
    }
    for (int i = 0; i < 90; ++i) {
        room.step();
        EXPECT_GT(std::fabs(copyX()), right - 3);
    }
    EXPECT_NEAR(copyX(), mine->transform().position().x, 1e-3f);
}

TEST_F(TwoDevices, FacingReachesEveryPeerAndOnlyTheLatestIsStoredForLateJoiners) {
    {
        AppScope s(*a);
        mine->Flip(false, false);
        EXPECT_FALSE(mine->facingRight);  // the sender turns at once
        mine->Flip(true, false);
        mine->Flip(false, false);
        mine->Flip(false, false);  // already facing left: nothing sent
    }
    room.step(5);
    // The handler and the sends matched the game's catalogue: nothing was refused.
    for (App* app : {a, b})
        for (auto& line : app->log().lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
    EXPECT_FALSE(copy->facingRight);
    EXPECT_EQ(copy->facingRightInt, -1);
    EXPECT_EQ(copy->transform().localScale().x, -1.0f);

    std::string flip = std::to_string(mine->pView->ViewID()) + ":Flip_RPC";
    int stored = 0;
    for (auto& e : room.net.core().storedEvents("arena")) stored += e == flip;
    EXPECT_EQ(stored, 1);

    App& c = room.add("C");
    ASSERT_TRUE(room.join(c));
    CharacterControl* late = nullptr;
    ASSERT_TRUE(room.stepUntil([&] { return (late = test::NetArena::copyOf(c, *mine)) != nullptr; }));
    room.step(2);
    EXPECT_FALSE(late->facingRight);
    EXPECT_EQ(late->transform().localScale().x, -1.0f);
}

TEST_F(TwoDevices, TeamComesFromTheOwnerAndTheDeveloperKeyRaisesIt) {
    EXPECT_EQ(mine->TeamID(), 0);
    EXPECT_EQ(copy->TeamID(), 0);
    {
        AppScope s(*a);
        Input::Of(*a).setKey(KeyCode::Q, true);
    }
    room.step();
    {
        AppScope s(*a);
        Input::Of(*a).setKey(KeyCode::Q, false);
    }
    room.step(5);
    EXPECT_GE(mine->TeamID(), 1);
    EXPECT_EQ(copy->TeamID(), mine->TeamID());
    {
        AppScope s(*b);
        copy->setTeamID(7);
        EXPECT_TRUE(b->log().contains("You want ot set TEAM ID?: 7"));
    }
    EXPECT_EQ(copy->TeamID(), mine->TeamID());
}

TEST_F(TwoDevices, TheTeamFollowsEveryUpdateOfTheOwnersPropertiesAtOnce) {
    // On every device and in every frame the soldier's team is what its owner's properties say right then.
    auto expectCurrent = [&](const char* what) {
        for (auto [app, cc] : {std::pair{a, mine}, std::pair{b, copy}}) {
            AppScope s(*app);
            int32_t team = 0;
            cc->pView->Owner()->CustomProperties().tryGet("TeamID", team);
            EXPECT_EQ(cc->TeamID(), team) << what << " on " << app->name();
        }
    };
    struct Case {
        const char* what;
        PropertyTable update;
        int32_t team;
    };
    const Case cases[] = {
        {"a team set", {{"TeamID", int32_t{3}}}, 3},
        {"another property", {{"PlayerRank", 2.5f}}, 3},
        {"a new team", {{"TeamID", int32_t{1}}}, 1},
        {"the team removed", {{"TeamID", WireValue()}}, 0},
        {"set again", {{"TeamID", int32_t{4}}}, 4},
    };
    for (auto& c : cases) {
        expectCurrent(c.what);
        {
            AppScope s(*a);
            mine->pView->Owner()->SetCustomProperties(c.update);
        }
        for (int i = 0; i < 10 && (mine->TeamID() != c.team || copy->TeamID() != c.team); ++i) {
            room.step();
            expectCurrent(c.what);
        }
        EXPECT_EQ(mine->TeamID(), c.team) << c.what;
        EXPECT_EQ(copy->TeamID(), c.team) << c.what;
    }
}

TEST_F(TwoDevices, PositionsFromTheNetworkOutsideTheWorldAreRefused) {
    // A sends its own soldier's calls with values no honest device makes; B's copy stays where it was.
    room.step(10);
    Vector3 before = copy->transform().position();
    struct Case {
        const char* what;
        std::function<void(NetView&)> send;
        const char* logged;
    };
    const Case cases[] = {
        {"a spawn far out", [](NetView& v) { v.RPC("Spawn", RpcTarget::AllStored, 1e7f, 0.0f, uint8_t{1}); },
         "spawn point (10000000, 0) outside the world"},
        {"a shot from far out",
         [](NetView& v) { v.RPC("Fire", RpcTarget::All, Vector3{1e7f, 1e8f, 0}, 1.0f, 0.0f, int16_t{10}, true, false); },
         "a shot from (10000000, 100000000) towards (1, 0) was dropped"},
        {"a shot without a direction",
         [](NetView& v) { v.RPC("Fire", RpcTarget::All, Vector3{0, 0, 0}, 0.0f, 0.0f, int16_t{10}, true, false); },
         "towards (0, 0) was dropped"},
        {"a teleport of a million steps",
         [](NetView& v) { v.RPC("TeleportingRPC", RpcTarget::All, int32_t{1000000}, false); },
         "teleport of 1000000 steps clamped to one"},
    };
    for (auto& c : cases) {
        {
            AppScope s(*a);
            c.send(*mine->pView);
        }
        room.step(3);
        EXPECT_TRUE(b->log().contains(c.logged)) << c.what;
    }
    Vector3 after = copy->transform().position();
    EXPECT_TRUE(std::isfinite(after.x) && std::fabs(after.x - before.x) <= 5.0f + 1e-3f) << after.x;
    EXPECT_NEAR(after.y, before.y, 1e-3f);

    // The stream is held to the same reach, and a flood of it is logged once.
    placeMine(1e8f);
    room.step(30);
    EXPECT_LT(std::fabs(copy->networkPosition.x), 1000.0f);
    size_t said = 0;
    for (auto& line : b->log().lines()) said += line.text.find("streamed position") != std::string::npos;
    EXPECT_EQ(said, 1u);
}
