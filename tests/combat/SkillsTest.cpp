/*
 * Puts soldiers of five characters into simulated matches and checks when their skills become
 * ready, what they do and when they wear off. A test joins soldiers to a MatchRoom, lets time
 * pass, triggers the skill through the room, a coroutine or the sticks, and then reads flags on
 * the soldier. In m.app(d) and m.on(d, s), d picks the device and s the soldier, so the same
 * soldier can be compared on different devices. Singletons, object lookup and object creation
 * depend on the current app, so an AppScope for the right device is open around them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MatchRoom.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/net/RoomCore.hpp"
#include "platform/ui/Joystick.hpp"

using namespace bw;

namespace {

// Timed checks come in pairs: still unchanged 0.2 s before the moment, changed 0.2 s after it. The
// second wait is therefore 2 * kSlack, and a few frames of drift do not matter.
constexpr double kSlack = 0.2;  // seconds on either side of a moment that is checked

struct CooldownCase {
    // Both times are in seconds: `first` counts from entering the arena, `later` from a reload
    // after that.
    int character;
    float first;
    float later;
};

// Two releases of a stick at `raw`, as the gestures are read.
void flick(Joystick& stick, Vector2 raw) {
    // A flick needs both releases, and no frame passes between them, so the gesture has to be
    // recognised in the stick's own events.
    for (int i = 0; i < 2; ++i) {
        stick.press(raw);
        stick.release();
    }
}

// Finds the stick of the current app, so the caller must hold an AppScope. The result is
// dereferenced unchecked, which requires a loaded arena with its canvas.
Joystick& leftStick() { return *GameObject::Find("Canvas/Left Joystick")->GetComponent<Joystick>(); }
Joystick& rightStick() { return *GameObject::Find("Canvas/Right Joystick")->GetComponent<Joystick>(); }

}  // namespace

// For character 2 the skill is still locked at 23.8 s and ready at 24.2 s. After the reload it is
// locked at 14.8 s and ready at 15.2 s.
TEST(Skills, FirstCooldownOnEnteringThenTheCharactersOwn) {
    const std::vector<CooldownCase> cases = {{1, 5, 3}, {2, 24, 15}, {3, 5, 4}, {4, 11, 11}, {5, 28, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "character " << c.character);
        test::MatchRoom m;
        CharacterControl* me = m.join("A", c.character, 0);
        // The soldier spawned on entering; that spawn's cool-down did not replace the first one.
        m.seconds(c.first - kSlack);
        EXPECT_FALSE(me->canUseSkill);
        m.seconds(2 * kSlack);
        EXPECT_TRUE(me->canUseSkill);

        {
            AppScope s(m.app(0));
            // The -1 stands in place of a duration: the wait that follows is the character's own
            // later cool-down. No frame runs before the next check, so starting the coroutine must
            // itself lock the skill.
            me->StartCoroutine(me->ReloadSkill(0, -1, false));
        }
        EXPECT_FALSE(me->canUseSkill);
        m.seconds(c.later - kSlack);
        EXPECT_FALSE(me->canUseSkill);
        m.seconds(2 * kSlack);
        EXPECT_TRUE(me->canUseSkill);
    }
}

// Character 2 is held by either condition alone, firing or a speed factor below 1. Character 1 has
// both at once and still cools down on time.
TEST(Skills, OnlyTheTimeFreezerHoldsItsCooldownWhileFiringOrSlowed) {
    struct Case {
        int character;
        bool firing;
        float multipleSpeed;
        bool held;
    };
    const std::vector<Case> cases = {
        {2, true, 1.0f, true}, {2, false, 0.5f, true}, {2, false, 1.0f, false}, {1, true, 0.5f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "character " << c.character << " firing " << c.firing << " speed "
                                        << c.multipleSpeed);
        test::MatchRoom m;
        CharacterControl* me = m.join("A", c.character, 0);
        ASSERT_TRUE(m.waitUntilReady(0));
        float cooldown = CharacterControl::defaultSkillCooldown(c.character);
        {
            AppScope s(m.app(0));
            me->StartCoroutine(me->ReloadSkill(0, -1, false));
            // Set after the coroutine has started but before a frame passes, so the hold must be
            // noticed during the wait and not only at its start.
            me->isAtack = c.firing;
            me->multipleSpeed = c.multipleSpeed;
        }
        // Five seconds more than the cool-down needs, so a skill that is still locked was held and
        // not merely late.
        m.seconds(cooldown + 5);
        EXPECT_EQ(me->canUseSkill, !c.held);
        // Lifting both conditions lets a held count begin. The cases that were not held are
        // already finished and leave the loop below.
        me->isAtack = false;
        me->multipleSpeed = 1;
        if (!c.held) continue;
        EXPECT_FLOAT_EQ(me->skillFill, 0);
        // The count starts only now.
        m.seconds(cooldown - kSlack);
        EXPECT_FALSE(me->canUseSkill);
        m.seconds(2 * kSlack);
        EXPECT_TRUE(me->canUseSkill);
    }
}

// At step 7 the damage grows from 150 to 300 over 11 s and then stays there: after 5.5 s it is 150
// + 150 * 5.5 / 11 = 225. At step 6, or without a tutorial, the full 300 is dealt with no wait.
TEST(Skills, TheBlowChargesWithTheTimeSinceItsCooldownBegan) {
    struct Case {
        int tutorStep;  // -1: no tutorial in the arena
        float waitAfterReady;
        int damage;
    };
    const std::vector<Case> cases = {{7, 0, 150}, {7, 5.5f, 225}, {7, 11, 300}, {7, 30, 300},
                                     {6, 0, 300}, {-1, 0, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tutorial step " << c.tutorStep << " wait " << c.waitAfterReady);
        test::MatchRoom m;
        CharacterControl* blower = m.join("A", 4, 0);
        m.join("B", 1, 1);
        if (c.tutorStep >= 0) {
            // Only the attacker's device gets a tutorial, so the damage seen on the other device
            // must come from the attacker's decision.
            AppScope s(m.app(0));
            GameObject::Create("Tutorial")->AddComponent<TutorialManager>()->tutorStep = c.tutorStep;
        }
        // Placed first, so that the charge counts only the wait after the cool-down.
        m.place(0, {0, -1});
        m.place(1, {1.5f, -1});
        ASSERT_TRUE(m.waitUntilReady(0));
        m.seconds(c.waitAfterReady);
        // Health well above the strongest blow keeps the target alive, so the health lost equals
        // the damage dealt.
        m.setHP(1, 1000);
        m.useSkill(0);
        EXPECT_TRUE(blower->isAtack);
        EXPECT_FALSE(blower->canUseSkill);
        m.seconds(0.4);
        EXPECT_FALSE(blower->isAtack);
        EXPECT_TRUE(blower->atackIsDone);
        // Every peer applied the blow the attacker decided.
        for (size_t d = 0; d < 2; ++d) EXPECT_NEAR(1000 - m.on(d, 1)->HP(), c.damage, 1) << "device " << d;
        if (c.tutorStep == 6) {
            EXPECT_EQ(m.app(0).prefs().GetInt("GameplayTutorial", 0), 4);
            // The tutorial exists on device 0 only, so its instance must be looked up in that app.
            AppScope s(m.app(0));
            EXPECT_TRUE(TutorialManager::inst()->closed);
        }
    }
}

// The limit is inclusive: 197 is refused and 198 is accepted.
TEST(Skills, TheGoldenAppleIsRefusedUnder198ButTheSkillIsSpent) {
    for (int hp : {150, 197, 198, 250}) {
        SCOPED_TRACE(testing::Message() << "health " << hp);
        bool eats = hp >= 198;
        test::MatchRoom m;
        CharacterControl* me = m.join("A", 5, 0);
        m.join("B", 1, 1);
        ASSERT_TRUE(m.waitUntilReady(0));
        m.setHP(0, hp);
        // Read before the skill is used, because eating raises speedConst by 0.5 and the later
        // check expects exactly this value back.
        float speed = me->speedConst;
        m.useSkill(0);
        m.step();
        int16_t bonus = me->playerData->addHP;
        for (size_t d = 0; d < 2; ++d) {
            EXPECT_EQ(m.on(d, 0)->HP(), eats ? 460 + bonus : hp) << "device " << d;
            EXPECT_EQ(m.on(d, 0)->isUnderGoldenApple, eats);
        }
        EXPECT_FLOAT_EQ(me->speedConst, eats ? speed + 0.5f : speed);
        // Refused, the skill stays active for a second and then cools down like an eaten apple.
        EXPECT_EQ(me->canUseSkill, !eats);
        m.seconds(1.1);
        EXPECT_FALSE(me->canUseSkill);
        m.seconds(14);
        EXPECT_FLOAT_EQ(me->speedConst, speed);
        EXPECT_FALSE(me->isUnderGoldenApple);
        // 1.1 + 14 = 15.1 s have passed since use. This wait brings the total to 19.8 s for an
        // eaten apple and 20.8 s for a refused one, whose 20 s start a second later.
        m.seconds(20 - 15.1 + (eats ? 0 : 1) - kSlack);
        EXPECT_FALSE(me->canUseSkill);
        m.seconds(2 * kSlack);
        EXPECT_TRUE(me->canUseSkill);

        if (!eats) continue;
        // The apple is stored for late joiners: only the latest one.
        std::string apple = std::to_string(me->pView->ViewID()) + ":GoldAppleRPC";
        int stored = 0;
        // Each comparison adds 0 or 1, so the sum is the number of stored events for this
        // soldier's apple.
        for (auto& e : m.room.net.core().storedEvents("arena")) stored += e == apple;
        EXPECT_EQ(stored, 1);
    }
}

// A flick counts at 0.9 but not at 0.8, and moves the soldier 5 units to the flicked side. A
// double tap moves it the way it faces. Flicking left also turns it, unless the right stick aims
// right, in which case it keeps its facing and plays the backward effect.
TEST(Skills, TeleportGesturesOfTheAdvancedControl) {
    struct Case {
        const char* name;
        int taps;           // right-stick taps in its dead zone
        float flick;        // left-stick flicks (two releases) at this horizontal value; 0 for none
        Vector2 rightHeld;  // where the right stick is held during a flick
        float dx;
        bool facesRightAfter;
        const char* effect;
    };
    const std::vector<Case> cases = {
        {"double tap", 2, 0, {}, 5, true, "Teleporting"},
        {"single tap", 1, 0, {}, 0, true, ""},
        {"flick right", 0, 0.9f, {}, 5, true, "Teleporting"},
        {"weak flick", 0, 0.8f, {}, 0, true, ""},
        {"flick left turns around", 0, -0.9f, {}, -5, false, "Teleporting"},
        {"flick left aiming right", 0, -0.9f, {0.5f, 0}, -5, true, "TeleportingBackward"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::MatchRoom m;
        // The last argument selects the advanced control, without which these gestures do nothing.
        CharacterControl* me = m.join("A", 3, 0, true);
        m.join("B", 1, 1);
        ASSERT_TRUE(m.waitUntilReady(0));
        m.place(0, {0, -1});
        Animator* fx = nullptr;
        {
            AppScope s(m.app(0));
            // Every case starts facing right, since the double tap's direction and the expected
            // facing depend on it.
            me->Flip(true, true);
            fx = GameObject::Create("TeleportEffect")->AddComponent<Animator>();
            me->teleportEffect = fx;
        }
        m.step(2);
        float x0 = me->transform().position().x;
        {
            AppScope s(m.app(0));
            for (int i = 0; i < c.taps; ++i) {
                rightStick().press({0.1f, 0});
                rightStick().release();
            }
            if (c.flick != 0) {
                // Pressed before the flick and not released, so the aim is already in force when
                // the left stick's releases are read.
                if (c.rightHeld != Vector2{}) rightStick().press(c.rightHeld);
                flick(leftStick(), {c.flick, 0});
            }
        }
        // The jump is made on the spot, with no test for obstacles.
        EXPECT_NEAR(me->transform().position().x - x0, c.dx, 1e-4f);
        EXPECT_EQ(me->facingRight, c.facesRightAfter);
        EXPECT_EQ(fx->currentState(), c.effect);
        // A dx of 0 marks the cases in which no teleport happens, so it also decides whether the
        // soldier is hidden and the skill spent.
        EXPECT_EQ(me->isInInviz, c.dx != 0);
        EXPECT_EQ(me->canUseSkill, c.dx == 0);
        m.step(3);
        if (c.dx == 0) continue;
        // Self-aim skips the soldier for the effect's 0.666 s, on every peer.
        EXPECT_TRUE(m.on(1, 0)->isInInviz);
        m.seconds(0.7);
        EXPECT_FALSE(me->isInInviz);
        EXPECT_FALSE(m.on(1, 0)->isInInviz);
        EXPECT_NEAR(m.on(1, 0)->transform().position().x, me->transform().position().x, 1e-3f);
        // The history's first entry reads 0.5 after a jump by any of the gestures, so no flick
        // value remains in it.
        EXPECT_EQ(me->handleHistoryL[0], 0.5f);
    }
}

TEST(Skills, TheSimpleControlCannotTeleport) {
    test::MatchRoom m;
    CharacterControl* me = m.join("A", 3, 0, false);
    ASSERT_TRUE(m.waitUntilReady(0));
    float x0 = me->transform().position().x;
    {
        AppScope s(m.app(0));
        // 0.95 is stronger than the 0.9 that teleports under the advanced control, so it is the
        // control scheme that refuses it.
        flick(leftStick(), {0.95f, 0});
        rightStick().press({0.1f, 0});
        rightStick().release();
        me->TryToUseSkill();  // the skill button
    }
    EXPECT_FLOAT_EQ(me->transform().position().x, x0);
    // The refused attempts must not cost a cool-down either.
    EXPECT_TRUE(me->canUseSkill);
}

TEST(Skills, InvisibilityLastsUntilTheSoldierAttacksOrIsHit) {
    test::MatchRoom m;
    CharacterControl* me = m.join("A", 1, 0);
    m.join("B", 1, 1);
    ASSERT_TRUE(m.waitUntilReady(0));
    m.useSkill(0);
    m.step(2);
    for (size_t d = 0; d < 2; ++d) EXPECT_TRUE(m.on(d, 0)->isInInviz) << "device " << d;
    m.seconds(10);
    m.useSkill(0);  // refused while invisible
    m.step(2);
    EXPECT_TRUE(me->isInInviz);
    // A hit makes it visible everywhere and a one-second cool-down follows.
    m.hit(0, 0, 10, 1);
    m.step(2);
    for (size_t d = 0; d < 2; ++d) EXPECT_FALSE(m.on(d, 0)->isInInviz) << "device " << d;
    m.seconds(1 - kSlack);
    EXPECT_FALSE(me->canUseSkill);
    m.seconds(2 * kSlack);
    EXPECT_TRUE(me->canUseSkill);
}

namespace {

// Four soldiers around a time freezer: who stands still where.
struct FreezeCase {
    GameMode mode;
    // Indexed like the soldiers, in the order in which they join.
    std::vector<bool> frozen;  // per soldier: caster, near enemy, far enemy, near teammate
};

}  // namespace

TEST(Skills, TimeFreezeExemptsTheFarAndTheCastersTeamAndEveryoneInCoop) {
    const std::vector<FreezeCase> cases = {
        {GameMode::DM, {false, true, false, false}},
        {GameMode::Wingman, {false, true, false, false}},
        {GameMode::PVE, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode));
        test::MatchRoom m(c.mode);
        CharacterControl* caster = m.join("A", 2, 0);
        CharacterControl* near = m.join("B", 1, 1);
        m.join("C", 1, 2);
        m.join("D", 1, 0);
        ASSERT_TRUE(m.waitUntilReady(0));
        m.place(0, {0, -1});
        m.place(1, {3, -1});
        // The freeze reaches the enemy 3 units away but not this one at 6.5.
        m.place(2, {6.5f, -1});
        m.place(3, {-2, -1});
        m.useSkill(0);
        m.step(2);
        for (size_t d = 0; d < 4; ++d) {
            AppScope s(m.app(d));
            EXPECT_TRUE(GameManager::inst()->freezeTime) << "device " << d;
            // While time is frozen, a soldier with OwnerOfFreeze set is exempt and one without it
            // stands still. In PVE it is therefore set on all four.
            for (size_t s2 = 0; s2 < 4; ++s2)
                EXPECT_EQ(!m.on(d, s2)->OwnerOfFreeze, c.frozen[s2]) << "device " << d << " soldier " << s2;
        }
        // A frozen soldier neither walks nor uses its skill; the caster walks on.
        float nearX = near->transform().position().x, casterX = caster->transform().position().x;
        // Each stick belongs to its own device, so the scope changes with the soldier. Both sticks
        // stay pressed to the end of the case.
        for (size_t s2 : {0u, 1u}) {
            AppScope s(m.app(s2));
            leftStick().press({-1, 0});
        }
        m.seconds(1);
        // Compared exactly, because a frozen soldier must not drift at all.
        EXPECT_EQ(near->transform().position().x == nearX, c.frozen[1]);
        EXPECT_LT(caster->transform().position().x, casterX);
        m.seconds(2.1);
        for (size_t d = 0; d < 4; ++d) {
            AppScope s(m.app(d));
            EXPECT_FALSE(GameManager::inst()->freezeTime) << "device " << d;
            // Once the freeze is over the flag is cleared for everyone, so it means an exemption
            // only while freezeTime is true.
            for (size_t s2 = 0; s2 < 4; ++s2) EXPECT_FALSE(m.on(d, s2)->OwnerOfFreeze);
        }
        float after = near->transform().position().x;
        m.seconds(0.5);
        // The stick has been held left all along, so the soldier walks again without new input.
        EXPECT_LT(near->transform().position().x, after);
    }
}

TEST(Skills, TheFreezeEndsAfterThreeSecondsEvenWhenItsCasterIsGone) {
    test::MatchRoom m;
    CharacterControl* caster = m.join("A", 2, 0);
    m.join("B", 1, 1);
    ASSERT_TRUE(m.waitUntilReady(0));
    m.useSkill(0);
    m.step(2);
    CharacterControl* casterOnB = m.on(1, 0);
    ASSERT_NE(casterOnB, nullptr);
    {
        AppScope s(m.app(1));
        // Only device 1's copy of the caster is switched off, so the end of the freeze there must
        // not depend on that copy being active.
        casterOnB->gameObject().SetActive(false);  // the caster's owner dropped out
        EXPECT_TRUE(GameManager::inst()->freezeTime);
    }
    m.seconds(3.1);
    AppScope s(m.app(1));
    EXPECT_FALSE(GameManager::inst()->freezeTime);
    (void)caster;
}

TEST(Skills, InvisibilityEndsAfterItsPeriodOnEveryPeerAndForALateJoiner) {
    test::MatchRoom m;
    CharacterControl* me = m.join("A", 1, 0);
    m.join("B", 1, 1);
    ASSERT_TRUE(m.waitUntilReady(0));
    auto invisibleOn = [&](size_t d) { return m.on(d, 0)->isInInviz; };
    // Used between frames, as the client and the simulator deliver input.
    m.useSkill(0);
    m.step(2);
    for (size_t d = 0; d < 2; ++d) EXPECT_TRUE(invisibleOn(d)) << "device " << d;
    m.seconds(60 - kSlack);
    for (size_t d = 0; d < 2; ++d) EXPECT_TRUE(invisibleOn(d)) << "device " << d;
    m.seconds(2 * kSlack);
    for (size_t d = 0; d < 2; ++d) EXPECT_FALSE(invisibleOn(d)) << "device " << d;
    // A one-second cool-down, then the skill works again, and every copy turns invisible, none inverted.
    ASSERT_TRUE(m.waitUntilReady(0, 90));
    m.useSkill(0);
    m.step(2);
    for (size_t d = 0; d < 2; ++d) EXPECT_TRUE(invisibleOn(d)) << "device " << d;
    // A late joiner sees it invisible now, and visible once the period is over.
    m.join("C", 1, 2);
    // Checked with no step after the join, so joining itself must bring the newcomer the current
    // state.
    EXPECT_TRUE(invisibleOn(2));
    // The limit is 61 * 60 steps, which at 60 a second is one second more than the whole period.
    ASSERT_TRUE(m.stepUntil([&] { return !me->isInInviz; }, 61 * 60));
    m.step(2);
    for (size_t d = 0; d < 3; ++d) EXPECT_FALSE(invisibleOn(d)) << "device " << d;
    m.join("D", 1, 3);
    // Someone who joins after the period must not be handed the old invisibility.
    EXPECT_FALSE(invisibleOn(3));
}
