/*
 * Checks how coroutines run on an App's scheduler: when each kind of wait resumes, in which order,
 * and what is freed when a routine is stopped. Most tests start routines on the fixture's Runner,
 * step the App by hand and compare what the routines wrote to a journal or counter. A routine runs
 * up to its first wait inside StartCoroutine; after that it moves only when the App is stepped.
 * Delayed calls on the tweens are checked in the same way.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.hpp"

using namespace bw;
using bw::test::Probe;

namespace {
using Journal = std::vector<std::string>;

// Runs routines handed to it; notes frame phases so waits can be placed within a frame.
class Runner : public Component {
public:
    Journal* journal = nullptr;
    explicit Runner(Journal* j = nullptr) : journal(j) {}

protected:
    void FixedUpdate() override {
        if (journal) journal->push_back("FixedUpdate");
    }
    void Update() override {
        if (journal) journal->push_back("Update");
    }
    void LateUpdate() override {
        if (journal) journal->push_back("LateUpdate");
    }
};

// Member order matters. The scope needs the App, creating the object needs the scope, and
// destruction runs in reverse, so the journal is still there while the App and its components go.
struct Fixture : ::testing::Test {
    Journal journal;  // outlives the App
    std::unique_ptr<App> app = test::makeApp();
    AppScope scope{*app};
    GameObject* go = GameObject::Create("R");
    Runner* runner = go->AddComponent<Runner>();
};

// Counts frames until each kind of wait resumes, at a given time scale.
Routine waitThenMark(float seconds, bool real, double* doneAtReal) {
    // The result is written only after the wait, so a caller's initial -1 that is still there
    // means the routine never resumed.
    if (real) co_await WaitForSecondsRealtime{seconds};
    else co_await WaitForSeconds{seconds};
    *doneAtReal = App::current().time().realtimeSinceStartup;
}
}  // namespace

using RoutineWaits = Fixture;

TEST_F(RoutineWaits, GameTimeAgainstRealTimeUnderTimeScale) {
    struct Row {
        float scale;
        bool real;
        double expectRealMin, expectRealMax;  // seconds of real time until resume (+/- a frame)
    };
    // One second of game time at scale 0.3 takes 1 / 0.3 = 3.33 seconds of real time. The upper
    // bounds leave room for about one frame of 1/60 second. Real-time waits ignore the scale, even
    // 0.
    const Row rows[] = {
        {1.0f, false, 1.0, 1.02},
        {0.3f, false, 3.33, 3.36},
        {0.3f, true, 1.0, 1.02},
        {0.0f, true, 1.0, 1.02},
    };
    for (auto& r : rows) {
        auto fresh = test::makeApp();
        AppScope s(*fresh);
        auto* c = GameObject::Create("R")->AddComponent<Runner>();
        Time::setTimeScale(r.scale);
        double done = -1;
        c->StartCoroutine(waitThenMark(1.0f, r.real, &done));
        // At 60 frames a second this is five seconds, longer than the slowest row's 3.36.
        fresh->StepFrames(60 * 5);
        EXPECT_GE(done, r.expectRealMin) << "scale " << r.scale << " real " << r.real;
        EXPECT_LE(done, r.expectRealMax) << "scale " << r.scale << " real " << r.real;
    }
    // At time scale 0 a game-time wait never ends.
    Time::setTimeScale(0);
    double done = -1;
    runner->StartCoroutine(waitThenMark(0.1f, false, &done));
    app->StepFrames(600);
    EXPECT_EQ(done, -1);
}

TEST_F(RoutineWaits, EachWaitResumesInItsPlaceInTheFrame) {
    Journal& j = journal;
    runner->journal = &j;
    auto routine = [](Journal* jr) -> Routine {
        // A wait begun in the physics phase for the next frame is not met by the Update of the
        // same frame: "next frame" appears only in the step after.
        co_await WaitForFixedUpdate{};
        jr->push_back("after physics step");
        co_await NextFrame{};
        jr->push_back("next frame");
        co_await WaitForEndOfFrame{};
        jr->push_back("end of frame");
    };
    runner->StartCoroutine(routine(&j));
    app->Step(0.0f);  // Start
    j.clear();
    // A step of 0.02 seconds brings one FixedUpdate, and a step of zero brings none, so the second
    // journal starts with Update.
    app->Step(0.02f);
    EXPECT_EQ(j, (Journal{"FixedUpdate", "after physics step", "Update", "LateUpdate"}));
    j.clear();
    app->Step(0.0f);
    EXPECT_EQ(j, (Journal{"Update", "next frame", "LateUpdate", "end of frame"}));
}

TEST_F(RoutineWaits, ConditionsAndNestedRoutines) {
    bool gate = false;
    std::vector<int> seen;
    auto child = [](std::vector<int>* s) -> Routine {
        s->push_back(2);
        co_await NextFrame{};
        s->push_back(3);
    };
    auto parent = [&](std::vector<int>* s) -> Routine {
        s->push_back(1);
        // Awaiting a routine runs it at once up to its own first wait, hence {1, 2} right after
        // the start. The parent goes on with 4 once the child has finished.
        co_await child(s);
        s->push_back(4);
        co_await WaitUntil{[&] { return gate; }};
        s->push_back(5);
    };
    runner->StartCoroutine(parent(&seen));
    EXPECT_EQ(seen, (std::vector<int>{1, 2})) << "a routine runs at once until its first wait";
    app->StepFrames(5);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
    gate = true;
    app->Step(1.0f / 60);
    EXPECT_EQ(seen.back(), 5);
    EXPECT_EQ(app->scheduler().activeCount(), 0u);
}

namespace {
// Its destructor proves a stopped routine's frame was destroyed at once.
struct Witness {
    int* destroyed;
    ~Witness() { ++*destroyed; }
};
Routine forever(int* ticks, int* destroyed) {
    Witness w{destroyed};
    for (;;) {
        ++*ticks;
        co_await NextFrame{};
    }
}
}  // namespace

TEST_F(RoutineWaits, StoppedByHandleByDeactivationAndByDestroy) {
    int ticks = 0, destroyed = 0;
    auto h = runner->StartCoroutine(forever(&ticks, &destroyed));
    app->StepFrames(3);
    runner->StopCoroutine(h);
    EXPECT_EQ(destroyed, 1);
    int before = ticks;
    app->StepFrames(3);
    EXPECT_EQ(ticks, before);
    EXPECT_FALSE(h.valid());
    runner->StopCoroutine(h);  // a stale handle is harmless

    runner->StartCoroutine(forever(&ticks, &destroyed));
    go->SetActive(false);
    EXPECT_EQ(destroyed, 2) << "deactivation stops the object's routines";
    go->SetActive(true);
    // A default-made Routine has nothing to run, so the handle that comes back is invalid.
    EXPECT_FALSE(runner->StartCoroutine(Routine{}).valid());

    runner->StartCoroutine(forever(&ticks, &destroyed));
    Destroy(go);
    app->Step(1.0f / 60);
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(app->scheduler().activeCount(), 0u);
}

TEST_F(RoutineWaits, ARoutineStoppingItselfAndNewerGenerations) {
    // The game's pattern: a newer run of the same routine makes the older one give up.
    int generation = 0;
    std::vector<int> finished;
    // The captures live in the lambda object, not in the routine's frame, so job must outlive the
    // routines it makes. The parameter myGen is copied into each frame, which lets each run
    // remember its own number.
    auto job = [&](int myGen) -> Routine {
        co_await WaitForSeconds{0.1f};
        // Both runs wake after 0.1 seconds with generation at 2: run 1 sees 1 != 2 and returns,
        // run 2 records itself.
        if (myGen != generation) co_return;
        finished.push_back(myGen);
    };
    runner->StartCoroutine(job(++generation));
    runner->StartCoroutine(job(++generation));
    app->StepFrames(20);
    EXPECT_EQ(finished, (std::vector<int>{2}));

    CoroutineHandle self;
    int after = 0;
    auto suicidal = [&]() -> Routine {
        // This wait lets StartCoroutine return and self be assigned before the routine uses the
        // handle.
        co_await NextFrame{};
        runner->StopCoroutine(self);  // stopping the routine that is running now
        ++after;                      // still runs: the frame is destroyed when it next suspends
        co_await NextFrame{};
        ++after;
    };
    self = runner->StartCoroutine(suicidal());
    app->StepFrames(5);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(app->scheduler().activeCount(), 0u);
}

TEST_F(RoutineWaits, DelayedCallsAndKillAll) {
    int calls = 0;
    app->tweens().DelayedCall(0.5f, [&] { ++calls; });
    // The last argument selects real time. Forty frames at 60 a second are about 0.67 seconds,
    // enough for this call, while the scaled one has not moved.
    app->tweens().DelayedCall(0.5f, [&] { ++calls; }, true);
    Time::setTimeScale(0);
    app->StepFrames(40);
    EXPECT_EQ(calls, 1) << "only the real-time call ran while paused";
    Time::setTimeScale(1);
    app->tweens().DelayedCall(0.2f, [&] { ++calls; });
    // Two calls are pending here, the new one and the game-time one held up by the pause. Both
    // must go, or the 60 frames below would raise the count.
    app->tweens().KillAll();
    app->StepFrames(60);
    EXPECT_EQ(calls, 1);
}

TEST_F(RoutineWaits, StoppedWhileInsideAChildOrAConditionFreesEverythingOnce) {
    // Captures that own memory: a double destroy or a leak shows under AddressSanitizer.
    auto flag = std::make_shared<bool>(false);
    auto child = [](std::shared_ptr<bool> f) -> Routine {
        // The condition is a local of the routine's frame, so its copy of the pointer is released
        // when that frame is destroyed.
        WaitUntil untilSet{[f] { return *f; }};
        co_await untilSet;
    };
    auto parent = [&](std::shared_ptr<bool> f) -> Routine {
        co_await child(f);
        WaitWhile whileUnset{[f] { return !*f; }};
        co_await whileUnset;
    };
    auto h1 = runner->StartCoroutine(parent(flag));
    auto h2 = runner->StartCoroutine(parent(flag));
    app->StepFrames(2);
    // The test itself holds one reference; the others are copies in the suspended frames and their
    // conditions. A count of 1 at the end therefore means that both parents and their children are
    // gone.
    EXPECT_GT(flag.use_count(), 2);
    runner->StopCoroutine(h1);
    go->SetActive(false);  // stops h2 as well
    EXPECT_FALSE(app->scheduler().isRunning(h2));
    EXPECT_EQ(flag.use_count(), 1) << "the stopped routines released what they captured";
}

TEST_F(RoutineWaits, RoutinesDueInOnePassResumeInTheOrderTheyStarted) {
    // Started in this order, each with its own wait; all are due in the next frame, whatever their kind or time.
    enum Kind { Timer, RealTimer, Next, Until, While };
    struct Row {
        const char* name;
        Kind kind;
        float seconds;
    };
    const Row rows[] = {
        {"late timer", Timer, 0.09f}, {"next frame", Next, 0},    {"early timer", Timer, 0.01f},
        {"until", Until, 0},          {"real timer", RealTimer, 0.02f}, {"zero timer", Timer, 0},
        {"while", While, 0},          {"timer again", Timer, 0.05f},
    };
    Journal seen;
    auto wait = [](const Row* r, Journal* out) -> Routine {
        switch (r->kind) {
            case Timer: co_await WaitForSeconds{r->seconds}; break;
            case RealTimer: co_await WaitForSecondsRealtime{r->seconds}; break;
            case Next: co_await NextFrame{}; break;
            case Until: {
                WaitUntil done{[] { return true; }};
                co_await done;
                break;
            }
            case While: {
                WaitWhile busy{[] { return false; }};
                co_await busy;
                break;
            }
        }
        out->push_back(r->name);
    };
    for (const Row& r : rows) runner->StartCoroutine(wait(&r, &seen));
    // 0.1 seconds exceeds the longest timer, 0.09, so all eight routines fall due in this one
    // step. Ordering by due time would put "early timer" ahead of "late timer".
    app->Step(0.1f);
    Journal expected;
    for (const Row& r : rows) expected.push_back(r.name);
    EXPECT_EQ(seen, expected);
}

TEST_F(RoutineWaits, WhatAPassStartsOrStopsTakesEffectInItsPlace) {
    // The first routine due stops a later one that is due as well and starts a new one that waits no time; a
    // third waits no time again once resumed. Neither the new nor the renewed wait is resumed in the same pass.
    Journal seen;
    CoroutineHandle victim;
    auto newcomer = [](Journal* out) -> Routine {
        co_await WaitForSeconds{0};
        out->push_back("newcomer");
    };
    auto stopper = [&](Journal* out) -> Routine {
        co_await WaitForSeconds{0.02f};
        out->push_back("stopper");
        runner->StopCoroutine(victim);
        runner->StartCoroutine(newcomer(out));
    };
    auto again = [](Journal* out) -> Routine {
        co_await WaitForSeconds{0.01f};
        out->push_back("again");
        co_await WaitForSeconds{0};
        out->push_back("again 2");
    };
    auto late = [](Journal* out) -> Routine {
        co_await NextFrame{};
        out->push_back("victim");
    };
    runner->StartCoroutine(stopper(&seen));
    runner->StartCoroutine(again(&seen));
    victim = runner->StartCoroutine(late(&seen));
    app->Step(0.05f);
    EXPECT_EQ(seen, (Journal{"stopper", "again"}));
    app->Step(0.05f);
    // The order follows when a routine was started, not when its current wait began: "again" was
    // started before "newcomer", so it comes first although it began its zero wait later.
    EXPECT_EQ(seen, (Journal{"stopper", "again", "again 2", "newcomer"}));
    EXPECT_EQ(app->scheduler().activeCount(), 0u);
}
