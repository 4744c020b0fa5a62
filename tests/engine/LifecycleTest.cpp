/*
 * Tests the order in which the engine calls components within and across frames, and what happens
 * when objects are switched, moved or destroyed at awkward moments. Components append to a journal
 * or string owned by the test, which steps frames and compares the record with the exact sequence
 * expected. Creation order decides the place of a call, and destroyed objects stay until the end
 * of the frame. The later tests change the scene from inside a running pass, then check that frame
 * and what follows it.
 */
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <utility>

#include "EngineTestSupport.hpp"

using namespace bw;
using bw::test::Probe;

namespace {
using Journal = std::vector<std::string>;

// Matches by substring, so dropping "Update" also drops FixedUpdate and LateUpdate.
Journal drop(Journal& j, const std::string& what) {
    Journal out;
    for (auto& s : j)
        if (s.find(what) == std::string::npos) out.push_back(s);
    return out;
}
}  // namespace

TEST(Lifecycle, OrderStartOnceAndReactivation) {
    Journal j;  // outlives the App, whose teardown still reports
    auto app = test::makeApp();
    AppScope scope(*app);
    GameObject* go = GameObject::Create("A");
    go->AddComponent<Probe>(&j, "a");
    // Awake and OnEnable run inside AddComponent, before any frame; Start waits for the first
    // step.
    EXPECT_EQ(j, (Journal{"a.Awake", "a.OnEnable"}));
    j.clear();
    app->Step(0.02f);  // exactly one fixed step
    EXPECT_EQ(j, (Journal{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    j.clear();
    go->SetActive(false);
    // A whole frame passes while the object is off, and it must add nothing to the journal.
    app->Step(0.02f);
    go->SetActive(true);
    app->Step(0.02f);
    // Deactivation disables; reactivation enables again, but Awake and Start never repeat.
    EXPECT_EQ(j, (Journal{"a.OnDisable", "a.OnEnable", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    j.clear();
    Destroy(go);
    EXPECT_TRUE(j.empty()) << "destroy waits for the end of the frame";
    // A frame of no length still carries out the pending destruction. The object is called as
    // usual before that, so the update calls are filtered out before comparing.
    app->Step(0.0f);
    EXPECT_EQ(drop(j, "Update"), (Journal{"a.OnDisable", "a.OnDestroy"}));
    EXPECT_EQ(app->scenes().objectCount(), 0u);
}

TEST(Lifecycle, InactiveObjectsSleepUntilActivated) {
    Journal j;  // outlives the App, whose teardown still reports
    auto app = test::makeApp();
    AppScope scope(*app);
    GameObject* parent = GameObject::Create("Parent");
    // Switched off before the child exists: the child is then on by its own flag but off through
    // its parent, which is what the two checks below tell apart.
    parent->SetActive(false);
    GameObject* child = GameObject::Create("Child", parent);
    child->AddComponent<Probe>(&j, "c");
    app->StepFrames(3);
    EXPECT_TRUE(j.empty()) << "components of inactive objects get no Awake";
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_EQ(GameObject::Find("Parent/Child"), nullptr) << "Find sees active objects only";
    EXPECT_EQ(parent->FindChild("Child"), child) << "a path below an object finds inactive ones";
    // Waking reaches the child at once, without a step. Start comes with the next frame and so is
    // the journal's third entry, j[2].
    parent->SetActive(true);
    EXPECT_EQ(j, (Journal{"c.Awake", "c.OnEnable"}));
    EXPECT_EQ(GameObject::Find("Parent/Child"), child);
    app->Step(1.0f / 60);
    EXPECT_EQ(j[2], "c.Start");
}

// Its Start wakes an object made before it and makes a new one.
class Waker : public Probe {
public:
    using Probe::Probe;
    // Must be set before the first step, because Start uses it unchecked.
    GameObject* sleeper = nullptr;

protected:
    void Start() override {
        Probe::Start();
        sleeper->SetActive(true);
        // Writes to the waker's own journal, so the calls of both objects form one sequence.
        GameObject::Create("Made")->AddComponent<Probe>(journal, "made");
    }
};

TEST(Lifecycle, CallsFollowCreationOrderWhicheverWakesFirst) {
    Journal j;  // outlives the App, whose teardown still reports
    auto app = test::makeApp();
    AppScope scope(*app);
    GameObject* early = GameObject::Create("Early");
    // Off before the Probe is added, so that its Awake is held back until the waker's Start.
    early->SetActive(false);
    early->AddComponent<Probe>(&j, "e");
    auto* w = GameObject::Create("W")->AddComponent<Waker>(&j, "w");
    w->sleeper = early;
    j.clear();
    // The first pass has already gone by Early's place when W wakes it, so e gets no FixedUpdate
    // in this frame. It starts ahead of the Update pass, which then visits it first, as the
    // oldest. The object made by W lies ahead of the pass and gets both Start and FixedUpdate.
    app->Step(0.02f);  // one fixed step
    // What a Start wakes starts in the same pass when made later, in the pass before Update when made earlier.
    EXPECT_EQ(j, (Journal{"w.Start", "e.Awake", "e.OnEnable", "made.Awake", "made.OnEnable", "made.Start",
                          "w.FixedUpdate", "made.FixedUpdate", "e.Start", "e.Update", "w.Update", "made.Update",
                          "e.LateUpdate", "w.LateUpdate", "made.LateUpdate"}));
}

TEST(Lifecycle, DisabledComponentSkipsUpdateButKeepsObject) {
    Journal j;  // outlives the App, whose teardown still reports
    auto app = test::makeApp();
    AppScope scope(*app);
    GameObject* go = GameObject::Create("A");
    auto* p = go->AddComponent<Probe>(&j, "a");
    app->Step(1.0f / 60);
    p->setEnabled(false);
    app->StepFrames(2);
    // One update before switching off and none in the two frames while off; the frame after
    // switching on brings it to 2.
    EXPECT_EQ(p->updates, 1);
    p->setEnabled(true);
    app->Step(1.0f / 60);
    EXPECT_EQ(p->updates, 2);
}

TEST(Lifecycle, DeferredDestroyAndStaleReferences) {
    auto app = test::makeApp();
    AppScope scope(*app);
    GameObject* root = GameObject::Create("Root");
    GameObject* kid = GameObject::Create("Kid", root);
    // Reads as false once the object is gone, where the raw pointer kid would dangle.
    Ref<GameObject> kidRef(kid);
    Destroy(root);
    EXPECT_TRUE(kidRef) << "still there until the end of the frame";
    app->Step(1.0f / 60);
    EXPECT_FALSE(kidRef) << "children go with their parent";
    EXPECT_EQ(app->scenes().objectCount(), 0u);

    GameObject* timed = GameObject::Create("Timed");
    Ref<GameObject> timedRef(timed);
    // Frames here last 1/60 s: 20 of them fall short of the 0.5 s delay, and 40 make 0.67 s, past
    // it.
    Destroy(timed, 0.5f);
    app->StepFrames(20);  // 0.33 s
    EXPECT_TRUE(timedRef);
    app->StepFrames(20);
    EXPECT_FALSE(timedRef);
}

TEST(Lifecycle, TransformHierarchyAndSiblings) {
    auto app = test::makeApp();
    AppScope scope(*app);
    GameObject* p = GameObject::Create("P");
    p->transform().setPosition({10, 0, 0});
    p->transform().setLocalScale({-1, 1, 0});  // a soldier facing left
    GameObject* gun = GameObject::Create("Gun", p);
    gun->transform().setLocalPosition({2, 1, 0});
    // The parent's scale mirrors x, giving 10 + (-1 * 2) = 8, while y is 0 + 1 * 1 = 1.
    EXPECT_FLOAT_EQ(gun->transform().position().x, 8);
    EXPECT_FLOAT_EQ(gun->transform().position().y, 1);
    gun->SetParent(nullptr);
    EXPECT_FLOAT_EQ(gun->transform().position().x, 8) << "world position stays";
    GameObject* a = GameObject::Create("a", p);
    GameObject* b = GameObject::Create("b", p);
    // a was made first and stood at place 0; moving b to the front pushes it to 1.
    b->SetAsFirstSibling();
    EXPECT_EQ(p->child(0), b);
    EXPECT_EQ(p->child(1), a);
    EXPECT_EQ(b->path(), "P/b");
}

TEST(Lifecycle, SiblingsKeepTheirOrderAsOthersComeAndGo) {
    auto app = test::makeApp();
    AppScope scope(*app);
    GameObject* group = GameObject::Create("Group");
    GameObject* elsewhere = GameObject::Create("Elsewhere");
    std::vector<GameObject*> model;  // the group's children as they should be
    std::vector<GameObject*> away;   // made once, now under Elsewhere
    // Compares the group with the model in three ways that must agree: walking the children,
    // asking for each place, and asking each child for its index. One place past the end must read
    // as null. An ASSERT in here leaves only this lambda, so the caller has to look for a fatal
    // failure itself.
    auto expectSame = [&](const std::string& after) {
        ASSERT_EQ(group->childCount(), model.size()) << after;
        size_t i = 0;
        for (auto& ch : group->children()) {
            // Stops a walk that yields too many children before model[i] reads out of range.
            ASSERT_LT(i, model.size()) << after;
            EXPECT_EQ(ch.get(), model[i]) << after << ", walking, place " << i;
            ++i;
        }
        EXPECT_EQ(i, model.size()) << after;
        for (size_t k = 0; k < model.size(); ++k) {
            EXPECT_EQ(group->child(k), model[k]) << after << ", place " << k;
            EXPECT_EQ(model[k]->GetSiblingIndex(), static_cast<int>(k)) << after;
        }
        EXPECT_EQ(group->child(model.size()), nullptr) << after;
    };
    // Shots leaving a busy group oldest first while new ones come, objects leaving from the middle and the end, taken
    // back, destroyed, and moved to a place of their own.
    enum Op { kAdd, kLeave, kBack, kDestroy, kMove };
    // A fixed seed makes each run take the same steps, so a failing step number can be reproduced.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // Takes the upper half of the state, as the low bits of such a generator repeat in short
        // cycles. The multiplication above wraps round in 32 bits, which is well defined for
        // unsigned values.
        return (seed >> 16) % n;
    };
    int made = 0;
    // With fewer than four children the step adds one, so the other branches can draw from a model
    // that is not empty. Up to step 199 about two steps in three add and one leaves; from 200 on
    // the five operations are equally likely. A kBack with nothing away changes nothing and only
    // compares again.
    for (int step = 0; step < 600; ++step) {
        // First a busy group grows (shots coming faster than they go), then everything mixes.
        const Op op = model.size() < 4 ? kAdd
                      : step < 200     ? (next(3) == 0 ? kLeave : kAdd)
                                       : static_cast<Op>(next(5));
        std::string what;
        if (op == kAdd) {
            model.push_back(GameObject::Create("c" + std::to_string(made++), group));
            what = "add";
        } else if (op == kLeave) {
            // Mostly the oldest, as pooled shots go; sometimes any, sometimes the newest.
            const uint32_t how = next(3);
            // With 5 children, a draw of 0 gives place 0, a draw of 1 any place from 0 to 4, and a
            // draw of 2 gives place 4.
            const size_t at = how == 0 ? 0 : how == 1 ? next(static_cast<uint32_t>(model.size())) : model.size() - 1;
            model[at]->SetParent(elsewhere, false);
            // Has to come before the erase, after which model[at] is a different object or past
            // the end.
            away.push_back(model[at]);
            model.erase(model.begin() + static_cast<long>(at));
            what = "leave " + std::to_string(at);
        } else if (op == kBack && !away.empty()) {
            GameObject* g = away.front();
            away.erase(away.begin());
            // An object coming back joins at the end, not at its former place, and the model does
            // the same.
            g->SetParent(group, false);
            model.push_back(g);
            what = "back";
        } else if (op == kDestroy) {
            const size_t at = next(static_cast<uint32_t>(model.size()));
            Destroy(model[at]);
            // Destroy is deferred, so a frame must pass before the child has left the group and
            // the comparison can hold.
            app->StepFrames(1);
            model.erase(model.begin() + static_cast<long>(at));
            what = "destroy " + std::to_string(at);
        } else if (op == kMove) {
            const size_t from = next(static_cast<uint32_t>(model.size()));
            const size_t to = next(static_cast<uint32_t>(model.size()));
            GameObject* g = model[from];
            g->SetSiblingIndex(static_cast<int>(to));
            // The index given is the final place, so the model erases first and then inserts.
            // Moving b from 1 to 2 in a, b, c, d leaves a, c, d and then gives a, c, b, d, with b
            // at 2.
            model.erase(model.begin() + static_cast<long>(from));
            model.insert(model.begin() + static_cast<long>(to), g);
            what = "move " + std::to_string(from) + " to " + std::to_string(to);
        }
        expectSame("step " + std::to_string(step) + " (" + what + ")");
        // Ends the run at the first fatal mismatch, since later steps would only repeat it.
        if (HasFatalFailure()) return;
    }
    // The scene's roots are such a list too.
    GameObject* root = GameObject::Create("Root");
    // From here on the model is no longer kept in step: one child becomes a root and a root
    // becomes the group's last child.
    model.front()->SetParent(nullptr);
    EXPECT_EQ(model.front()->parent(), nullptr);
    root->SetParent(group);
    EXPECT_EQ(group->child(group->childCount() - 1), root);
    EXPECT_EQ(GameObject::Find("Group/Root"), root);
}

namespace {
// Destroys another object from its own OnDestroy, as game components do when they go.
class Chain : public Component {
public:
    GameObject* other = nullptr;

protected:
    // Asks for a destruction and makes a new object while objects are already being torn down, so
    // the teardown must cope with both.
    void OnDestroy() override {
        if (other) Destroy(other);
        GameObject::Create("made during teardown");
    }
};
}  // namespace

TEST(Lifecycle, TeardownOfTheAppRunsEveryOnDestroySafely) {
    // Outside the block, because the App writes to it while being destroyed at the block's end.
    int destroyed = 0;
    {
        auto app = test::makeApp();
        // Locals go in reverse order, so this scope ends before the App does, and the OnDestroy
        // calls run in the App's destructor after it.
        AppScope scope(*app);
        GameObject* a = GameObject::Create("A");
        GameObject* b = GameObject::Create("B");
        DontDestroyOnLoad(b);
        a->AddComponent<Chain>()->other = b;
        // The two point at each other, so whichever goes first asks for the other's destruction,
        // and the second asks for one that is already gone or going.
        b->AddComponent<Chain>()->other = a;
        struct Count : Component {
            int* n = nullptr;
            void OnDestroy() override { ++*n; }
        };
        // Counts how often b is torn down; the result must be 1 even though a also destroys it.
        b->AddComponent<Count>()->n = &destroyed;
    }
    EXPECT_EQ(destroyed, 1);
}

namespace {
// Writes " S<name>", " U<name>", " L<name>" for its Start, Update and LateUpdate; its Update may act once.
class Actor : public Component {
public:
    // Set right after AddComponent and before the next step, because Start, Update and LateUpdate
    // write through it unchecked.
    std::string* log = nullptr;
    std::string name;
    std::function<void()> act;
    void rest(bool resting) { wantUpdate(!resting); }

protected:
    void Start() override { *log += " S" + name; }
    void Update() override {
        *log += " U" + name;
        // The exchange empties act before calling it, so it runs once, and the local copy keeps
        // the closure alive even if the action disables or destroys this actor.
        if (auto a = std::exchange(act, nullptr)) a();
    }
    void LateUpdate() override { *log += " L" + name; }
};

enum class Act { Disable, Enable, Deactivate, Activate, DestroyComponent, DestroyObject, DisableThenEnable, Make, Rest, Wake };
}  // namespace

TEST(Lifecycle, ChangesDuringAPassCountFromWhereThePassIs) {
    // Actor 2 acts on actor 1 (made before it), itself, or actor 3 (made after it) in the Update of one frame.
    // Whatever becomes callable is called in the same pass only when it comes later in creation order.
    struct Case {
        const char* what;
        Act act;
        // Index of the actor acted on. Making a new one needs no target, so its 0 is not used by
        // the action.
        int target;
        bool startsDisabled;  // the target never started: it is disabled from the beginning
        // The log of the frame in which actor 2 acts; the field below is the log of the frame
        // after it.
        const char* frame;
        const char* next;
    };
    // Enabling actor 1, already started, in actor 2's Update: its place has gone by, so U1 is
    // missing, but LateUpdate is a new pass and L1 appears. An actor that never started differs:
    // even the later actor 3 gets neither U3 nor L3 in that frame, because the starts ahead of
    // Update are over. The next frame opens with S3.
    const Case cases[] = {
        {"disable a later one", Act::Disable, 3, false, " U0 U1 U2 U4 L0 L1 L2 L4", " U0 U1 U2 U4 L0 L1 L2 L4"},
        {"disable an earlier one", Act::Disable, 1, false, " U0 U1 U2 U3 U4 L0 L2 L3 L4", " U0 U2 U3 U4 L0 L2 L3 L4"},
        {"disable itself", Act::Disable, 2, false, " U0 U1 U2 U3 U4 L0 L1 L3 L4", " U0 U1 U3 U4 L0 L1 L3 L4"},
        {"enable a later one", Act::Enable, 3, false, " U0 U1 U2 U3 U4 L0 L1 L2 L3 L4", " U0 U1 U2 U3 U4 L0 L1 L2 L3 L4"},
        {"enable an earlier one", Act::Enable, 1, false, " U0 U2 U3 U4 L0 L1 L2 L3 L4", " U0 U1 U2 U3 U4 L0 L1 L2 L3 L4"},
        {"enable a later one never started", Act::Enable, 3, true, " U0 U1 U2 U4 L0 L1 L2 L4",
         " S3 U0 U1 U2 U3 U4 L0 L1 L2 L3 L4"},
        {"enable an earlier one never started", Act::Enable, 1, true, " U0 U2 U3 U4 L0 L2 L3 L4",
         " S1 U0 U1 U2 U3 U4 L0 L1 L2 L3 L4"},
        {"deactivate a later object", Act::Deactivate, 3, false, " U0 U1 U2 U4 L0 L1 L2 L4", " U0 U1 U2 U4 L0 L1 L2 L4"},
        {"deactivate an earlier object", Act::Deactivate, 1, false, " U0 U1 U2 U3 U4 L0 L2 L3 L4",
         " U0 U2 U3 U4 L0 L2 L3 L4"},
        {"activate a later object", Act::Activate, 3, false, " U0 U1 U2 U3 U4 L0 L1 L2 L3 L4",
         " U0 U1 U2 U3 U4 L0 L1 L2 L3 L4"},
        {"activate an earlier object", Act::Activate, 1, false, " U0 U2 U3 U4 L0 L1 L2 L3 L4",
         " U0 U1 U2 U3 U4 L0 L1 L2 L3 L4"},
        {"destroy a later component", Act::DestroyComponent, 3, false, " U0 U1 U2 U4 L0 L1 L2 L4",
         " U0 U1 U2 U4 L0 L1 L2 L4"},
        {"destroy an earlier component", Act::DestroyComponent, 1, false, " U0 U1 U2 U3 U4 L0 L2 L3 L4",
         " U0 U2 U3 U4 L0 L2 L3 L4"},
        // An object's destroy takes its components at the end of the frame; until then they are called.
        {"destroy a later object", Act::DestroyObject, 3, false, " U0 U1 U2 U3 U4 L0 L1 L2 L3 L4",
         " U0 U1 U2 U4 L0 L1 L2 L4"},
        {"disable and enable a later one", Act::DisableThenEnable, 3, false, " U0 U1 U2 U3 U4 L0 L1 L2 L3 L4",
         " U0 U1 U2 U3 U4 L0 L1 L2 L3 L4"},
        {"disable and enable itself", Act::DisableThenEnable, 2, false, " U0 U1 U2 U3 U4 L0 L1 L2 L3 L4",
         " U0 U1 U2 U3 U4 L0 L1 L2 L3 L4"},
        // Resting leaves out Update alone.
        {"rest a later one", Act::Rest, 3, false, " U0 U1 U2 U4 L0 L1 L2 L3 L4", " U0 U1 U2 U4 L0 L1 L2 L3 L4"},
        {"wake a later one", Act::Wake, 3, false, " U0 U1 U2 U3 U4 L0 L1 L2 L3 L4", " U0 U1 U2 U3 U4 L0 L1 L2 L3 L4"},
        {"wake an earlier one", Act::Wake, 1, false, " U0 U2 U3 U4 L0 L1 L2 L3 L4", " U0 U1 U2 U3 U4 L0 L1 L2 L3 L4"},
        {"make a new one", Act::Make, 0, false, " U0 U1 U2 U3 U4 L0 L1 L2 L3 L4",
         " S5 U0 U1 U2 U3 U4 U5 L0 L1 L2 L3 L4 L5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        auto app = test::makeApp();
        AppScope scope(*app);
        Actor* actors[5];
        for (int i = 0; i < 5; ++i) {
            GameObject* g = GameObject::Create("A" + std::to_string(i));
            if (i == c.target && c.startsDisabled) {
                // Disabled before it is woken: added to an inactive object, which then turns on.
                g->SetActive(false);
                actors[i] = g->AddComponent<Actor>();
                actors[i]->setEnabled(false);
                g->SetActive(true);
            } else {
                actors[i] = g->AddComponent<Actor>();
            }
            // Actors get their log only after being added, which works because nothing is written
            // before the first step.
            actors[i]->log = &log;
            actors[i]->name = std::to_string(i);
        }
        // Lets the actors start, apart from a target disabled from the beginning, so no S entries
        // blur the frame under test.
        app->Step(0.01f);
        Actor* t = actors[c.target];
        // Puts the target into the opposite state first, after it has started, so that the action
        // really changes something.
        if (c.act == Act::Enable && !c.startsDisabled) t->setEnabled(false);
        if (c.act == Act::Activate) t->gameObject().SetActive(false);
        if (c.act == Act::Wake) t->rest(true);
        // The pointer t is copied, the rest is held by reference; the action runs inside the next
        // step, while those locals still exist.
        actors[2]->act = [&, t] {
            switch (c.act) {
            case Act::Disable: t->setEnabled(false); break;
            case Act::Enable: t->setEnabled(true); break;
            case Act::Deactivate: t->gameObject().SetActive(false); break;
            case Act::Activate: t->gameObject().SetActive(true); break;
            case Act::DestroyComponent: Destroy(t); break;
            case Act::DestroyObject: Destroy(&t->gameObject()); break;
            case Act::DisableThenEnable:
                t->setEnabled(false);
                t->setEnabled(true);
                break;
            case Act::Rest: t->rest(true); break;
            case Act::Wake: t->rest(false); break;
            case Act::Make: {
                Actor* made = GameObject::Create("A5")->AddComponent<Actor>();
                made->log = &log;
                made->name = "5";
                break;
            }
            }
        };
        // Drops the entries of the starting frame, leaving only what the acting frame writes.
        log.clear();
        app->Step(0.01f);
        EXPECT_EQ(log, c.frame);
        log.clear();
        app->Step(0.01f);
        EXPECT_EQ(log, c.next);
    }
}

namespace {
// A member of a flock: its LateUpdate does the flock's work at its first call in a frame (writing " G<name>") and
// nothing at a second. Shared or not, a frame must read the same.
template <bool Shared>
class Member : public Component {
public:
    // When true, the member does not ask to share in Awake, so a test can have it ask later
    // through share().
    explicit Member(bool asksOnceListed = false) : asksOnceListed_(asksOnceListed) {}
    std::string* log = nullptr;
    std::string name;
    int64_t* doneInFrame = nullptr;
    // Does nothing in the unshared version, so the same scenario can run for both and be compared.
    void share() {
        if (Shared) shareLateUpdate();
    }

protected:
    void Awake() override {
        if (Shared && !asksOnceListed_) shareLateUpdate();
    }
    void LateUpdate() override {
        const int64_t frame = app().time().frameCount;
        // All members of a run point at one frame number, so the first one called in a frame
        // writes its G and the others return here. Called or not, they leave the same log.
        if (*doneInFrame == frame) return;
        *doneInFrame = frame;
        *log += " G" + name;
    }

private:
    bool asksOnceListed_;
};

// Writes " L<name>" in its LateUpdate, where it may act once.
class LateActor : public Component {
public:
    std::string* log = nullptr;
    std::string name;
    std::function<void()> act;

protected:
    void LateUpdate() override {
        *log += " L" + name;
        // Cleared before it is called, so the action happens in one frame only.
        if (auto a = std::exchange(act, nullptr)) a();
    }
};

enum class FlockAct { Disable, Enable, Deactivate, Activate, DestroyComponent, DestroyObject, Make, Share, DisableAll };

// Actors 0, 2, 4 and members 1, 3, 5 in creation order; in one frame actor 2's LateUpdate acts on a member.
template <bool Shared>
std::string flockFrames(FlockAct act, int target, bool targetOffFirst) {
    std::string log;
    // Starts at -1, which no frame count equals, so the first frame's work is not taken for done.
    // Like log, it is declared ahead of the App and outlives the members pointing at it.
    int64_t done = -1;
    auto app = test::makeApp();
    AppScope scope(*app);
    LateActor* actors[3];
    Member<Shared>* members[3];
    // Even places become actors and odd ones members, each stored at i / 2: object 3 is members[1]
    // and object 4 is actors[2].
    for (int i = 0; i < 6; ++i) {
        GameObject* g = GameObject::Create("O" + std::to_string(i));
        if (i % 2 == 0) {
            actors[i / 2] = g->AddComponent<LateActor>();
            actors[i / 2]->log = &log;
            actors[i / 2]->name = std::to_string(i);
        } else {
            // Only the target of a Share case holds back in Awake, so that it asks when it has
            // already been called in earlier frames.
            Member<Shared>* m = g->template AddComponent<Member<Shared>>(act == FlockAct::Share && i == target);
            members[i / 2] = m;
            m->log = &log;
            m->doneInFrame = &done;
            m->name = std::to_string(i);
        }
    }
    // Targets are the odd numbers, so 1 gives members[0] and 3 gives members[1].
    Member<Shared>* t = members[target / 2];
    app->Step(0.01f);
    if (targetOffFirst && (act == FlockAct::Enable)) t->setEnabled(false);
    if (targetOffFirst && (act == FlockAct::Activate)) t->gameObject().SetActive(false);
    // Runs a frame with the target already off, so the action meets a settled state and not one
    // changed just before.
    app->Step(0.01f);
    actors[1]->act = [&, t] {
        switch (act) {
        case FlockAct::Disable: t->setEnabled(false); break;
        case FlockAct::Enable: t->setEnabled(true); break;
        case FlockAct::Deactivate: t->gameObject().SetActive(false); break;
        case FlockAct::Activate: t->gameObject().SetActive(true); break;
        case FlockAct::DestroyComponent: Destroy(t); break;
        case FlockAct::DestroyObject: Destroy(&t->gameObject()); break;
        case FlockAct::Share: t->share(); break;
        case FlockAct::DisableAll:
            // Member 1 has already done its work in this frame, so G1 still appears once; the
            // later frames have no G at all.
            for (auto* m : members) m->setEnabled(false);
            break;
        case FlockAct::Make: {
            // Made last, it comes after member 1 in creation order, which keeps doing the work, so
            // G6 does not appear.
            auto* m = GameObject::Create("O6")->template AddComponent<Member<Shared>>();
            m->log = &log;
            m->doneInFrame = &done;
            m->name = "6";
            break;
        }
        }
    };
    log.clear();
    // The first frame holds the action and the other two show its lasting effect; the bar
    // separates them in the log.
    for (int frame = 0; frame < 3; ++frame) {
        log += " |";
        app->Step(0.01f);
    }
    return log;
}
}  // namespace

TEST(Lifecycle, ASharedLateUpdateIsCalledWhereTheFirstOfItsTypeWouldBe) {
    // Actor 2 acts after member 1's place and before member 3's; whatever it does, only the first member each
    // pass reaches does the flock's work, in its place, as when every member is called.
    struct Case {
        const char* what;
        FlockAct act;
        int target;
        bool targetOffFirst;
        const char* frames;
    };
    // Disabling member 1 comes after its place: the first frame still reads G1 before L2, and from
    // the second on member 3 is the first one left, so G3 follows L2. Enabling member 1 late is
    // the reverse: member 3 works in that frame and member 1 from the next.
    const Case cases[] = {
        {"disable the first", FlockAct::Disable, 1, false, " | L0 G1 L2 L4 | L0 L2 G3 L4 | L0 L2 G3 L4"},
        {"disable the next", FlockAct::Disable, 3, false, " | L0 G1 L2 L4 | L0 G1 L2 L4 | L0 G1 L2 L4"},
        {"enable the first, passed", FlockAct::Enable, 1, true, " | L0 L2 G3 L4 | L0 G1 L2 L4 | L0 G1 L2 L4"},
        {"enable the next", FlockAct::Enable, 3, true, " | L0 G1 L2 L4 | L0 G1 L2 L4 | L0 G1 L2 L4"},
        {"deactivate the first", FlockAct::Deactivate, 1, false, " | L0 G1 L2 L4 | L0 L2 G3 L4 | L0 L2 G3 L4"},
        {"activate the first, passed", FlockAct::Activate, 1, true, " | L0 L2 G3 L4 | L0 G1 L2 L4 | L0 G1 L2 L4"},
        {"destroy the first", FlockAct::DestroyComponent, 1, false, " | L0 G1 L2 L4 | L0 L2 G3 L4 | L0 L2 G3 L4"},
        {"destroy the first's object", FlockAct::DestroyObject, 1, false,
         " | L0 G1 L2 L4 | L0 L2 G3 L4 | L0 L2 G3 L4"},
        {"make a new one", FlockAct::Make, 1, false, " | L0 G1 L2 L4 | L0 G1 L2 L4 | L0 G1 L2 L4"},
        {"the first asks to share once listed", FlockAct::Share, 1, false,
         " | L0 G1 L2 L4 | L0 G1 L2 L4 | L0 G1 L2 L4"},
        {"the next asks to share once listed", FlockAct::Share, 3, false,
         " | L0 G1 L2 L4 | L0 G1 L2 L4 | L0 G1 L2 L4"},
        {"disable them all", FlockAct::DisableAll, 1, false, " | L0 G1 L2 L4 | L0 L2 L4 | L0 L2 L4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shared = flockFrames<true>(c.act, c.target, c.targetOffFirst);
        // Sharing must not change the log compared with calling each member. The check against the
        // fixed text is needed as well, since both versions could be wrong in the same way.
        EXPECT_EQ(shared, flockFrames<false>(c.act, c.target, c.targetOffFirst));
        EXPECT_EQ(shared, c.frames);
    }
}
