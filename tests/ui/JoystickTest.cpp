/*
 * Checks a stick both through raw vectors given to press and move and through pointer events in
 * screen coordinates, which it has to convert into such vectors. The fixture gives each test its
 * own App and a new stick, so dead zones and touches do not carry over. The tests cover what the
 * stick reads during a touch, what its listeners see as the touch begins and ends, and what
 * remains after release.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/ui/Joystick.hpp"

using namespace bw;

namespace {

// Members are built in the order written. Create is given no App, so the scope has to stand
// between the App and the stick.
struct StickFixture : ::testing::Test {
    App app{[] {
        AppConfig c;
        c.echoLog = false;
        return c;
    }()};
    AppScope scope{app};
    Joystick* stick = GameObject::Create("Left Joystick")->AddComponent<Joystick>();
};

struct DeadZoneCase {
    float deadZone;
    Vector2 raw;
    Vector2 expected;
    bool inDeadZone;
};

}  // namespace

// The dead zone is measured on the vector's length and includes its edge. What lies outside is not
// rescaled: with a dead zone of 0.55, a raw -0.9 still reads -0.9.
TEST_F(StickFixture, DeadZoneAndNormalisation) {
    // (0.5, 0.01) has a length of about 0.5001 and so is just outside 0.5, though neither axis
    // alone exceeds it. (3, 4) has length 5 and becomes (0.6, 0.8).
    const std::vector<DeadZoneCase> cases = {
        {0.0f, {0, 0}, {0, 0}, true},
        {0.0f, {0.3f, -0.4f}, {0.3f, -0.4f}, false},
        {0.5f, {0.5f, 0}, {0, 0}, true},  // at the dead zone reads zero
        {0.5f, {0, -0.5f}, {0, 0}, true},
        {0.5f, {0.5f, 0.01f}, {0.5f, 0.01f}, false},
        {0.55f, {0.5f, 0}, {0, 0}, true},
        {0.55f, {0, -0.9f}, {0, -0.9f}, false},
        {0.2f, {3, 4}, {0.6f, 0.8f}, false},          // beyond the rim: normalised
        {0.2f, {-2, 0}, {-1, 0}, false},
        {0.0f, {1, 0}, {1, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "deadZone " << c.deadZone << " raw " << c.raw.x << "," << c.raw.y);
        stick->setDeadZone(c.deadZone);
        stick->press(c.raw);
        EXPECT_NEAR(stick->Horizontal(), c.expected.x, 1e-6f);
        EXPECT_NEAR(stick->Vertical(), c.expected.y, 1e-6f);
        EXPECT_EQ(stick->Direction(), (Vector2{stick->Horizontal(), stick->Vertical()}));
        EXPECT_EQ(stick->PointerInDeadZone(), c.inDeadZone);
        EXPECT_TRUE(stick->InInteraction());
        stick->release();
        EXPECT_FALSE(stick->InInteraction());
        EXPECT_EQ(stick->Direction(), Vector2{});
        EXPECT_TRUE(stick->PointerInDeadZone());
    }
}

TEST_F(StickFixture, AlwaysInDeadZoneFlagFollowsTheTouch) {
    stick->setDeadZone(0.5f);
    stick->press({0.1f, 0});
    EXPECT_TRUE(stick->PointerAlwaysHasBeenInDeadZone());
    // The length is about 0.42, below the 0.5 limit.
    stick->move({0.3f, 0.3f});  // still inside
    EXPECT_TRUE(stick->PointerAlwaysHasBeenInDeadZone());
    stick->move({0.8f, 0});
    EXPECT_FALSE(stick->PointerAlwaysHasBeenInDeadZone());
    stick->move({0, 0});  // coming back does not restore it
    EXPECT_TRUE(stick->PointerInDeadZone());
    EXPECT_FALSE(stick->PointerAlwaysHasBeenInDeadZone());
    stick->release();
    stick->press({0, 0});  // a new touch sets it again
    EXPECT_TRUE(stick->PointerAlwaysHasBeenInDeadZone());
    stick->release();
    stick->press({1, 0});  // a touch that starts outside clears it with its first input
    EXPECT_FALSE(stick->PointerAlwaysHasBeenInDeadZone());
}

// Listeners run inside the pointer call. The down listener already sees the new input, and the up
// listener still sees the last input before it is cleared.
TEST_F(StickFixture, NotificationsSeeTheInputOfTheirMoment) {
    std::vector<std::string> journal;
    stick->PointerDowned.AddListener([&] {
        journal.push_back("down " + std::to_string(stick->Horizontal()) + " " +
                          std::to_string(stick->InInteraction()) + " " +
                          std::to_string(stick->PointerAlwaysHasBeenInDeadZone()));
    });
    stick->PointerUpped.AddListener([&] {
        journal.push_back("up " + std::to_string(stick->Horizontal()) + " " +
                          std::to_string(stick->PointerInDeadZone()));
    });
    // Pointer events in screen space: centre (200, 100), radius 50.
    stick->screenCenter = {200, 100};
    stick->handleRange = 50;
    // (225 - 200) / 50 gives 0.5. The final 0 in the journal entry shows that the dead zone flag
    // was cleared before the listener ran.
    stick->OnPointerDown({225, 100});
    stick->OnDrag({240, 100});
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0], "down 0.500000 1 0");
    EXPECT_NEAR(stick->Horizontal(), 0.8f, 1e-6f);
    // Screen y grows downwards, so (140 - 100) / 50 = 0.8 is negated.
    stick->OnDrag({200, 140});
    EXPECT_NEAR(stick->Vertical(), -0.8f, 1e-6f) << "a drag down the screen reads as down";
    stick->OnDrag({240, 100});
    stick->OnPointerUp({240, 100});
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[1], "up 0.800000 0");
    EXPECT_EQ(stick->Horizontal(), 0.0f);
    // A stray release or drag with no finger down notifies nothing and reads nothing.
    stick->OnDrag({300, 100});
    stick->OnPointerUp({300, 100});
    EXPECT_EQ(journal.size(), 2u);
    EXPECT_EQ(stick->Direction(), Vector2{});
}

// By default the drawn handle returns to the centre on release; with withStaticHandle it keeps its
// last position. The handle's position and the input are therefore separate state.
TEST_F(StickFixture, StaticHandleStaysWhereReleased) {
    stick->press({0.6f, 0.2f});
    stick->release();
    EXPECT_EQ(stick->handlePosition(), Vector2{});
    stick->withStaticHandle = true;
    stick->press({0.6f, 0.2f});
    stick->release();
    EXPECT_EQ(stick->handlePosition(), (Vector2{0.6f, 0.2f}));
    EXPECT_EQ(stick->Direction(), Vector2{});  // the input still clears
}
