#include <gtest/gtest.h>

#include "EngineTestSupport.hpp"

using namespace bw;
using bw::test::Probe;

namespace {
using Journal = std::vector<std::string>;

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
    EXPECT_EQ(j, (Journal{"a.Awake", "a.OnEnable"}));
    j.clear();
    app->Step(0.02f);  // exactly one fixed step
    EXPECT_EQ(j, (Journal{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    j.clear();
    go->SetActive(false);
    app->Step(0.02f);
    go->SetActive(true);
    app->Step(0.02f);
    // Deactivation disables; reactivation enables again, but Awake and Start never repeat.
    EXPECT_EQ(j, (Journal{"a.OnDisable", "a.OnEnable", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    j.clear();
    Destroy(go);
    EXPECT_TRUE(j.empty()) << "destroy waits for the end of the frame";
    app->Step(0.0f);
    EXPECT_EQ(drop(j, "Update"), (Journal{"a.OnDisable", "a.OnDestroy"}));
    EXPECT_EQ(app->scenes().objectCount(), 0u);
}

TEST(Lifecycle, InactiveObjectsSleepUntilActivated) {
    Journal j;  // outlives the App, whose teardown still reports
    auto app = test::makeApp();
    AppScope scope(*app);
    GameObject* parent = GameObject::Create("Parent");
    parent->SetActive(false);
    GameObject* child = GameObject::Create("Child", parent);
    child->AddComponent<Probe>(&j, "c");
    app->StepFrames(3);
    EXPECT_TRUE(j.empty()) << "components of inactive objects get no Awake";
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_EQ(GameObject::Find("Parent/Child"), nullptr) << "Find sees active objects only";
    EXPECT_EQ(parent->FindChild("Child"), child) << "a path below an object finds inactive ones";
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
    GameObject* sleeper = nullptr;

protected:
    void Start() override {
        Probe::Start();
        sleeper->SetActive(true);
        GameObject::Create("Made")->AddComponent<Probe>(journal, "made");
    }
};

TEST(Lifecycle, CallsFollowCreationOrderWhicheverWakesFirst) {
    Journal j;  // outlives the App, whose teardown still reports
    auto app = test::makeApp();
    AppScope scope(*app);
    GameObject* early = GameObject::Create("Early");
    early->SetActive(false);
    early->AddComponent<Probe>(&j, "e");
    auto* w = GameObject::Create("W")->AddComponent<Waker>(&j, "w");
    w->sleeper = early;
    j.clear();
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
    Ref<GameObject> kidRef(kid);
    Destroy(root);
    EXPECT_TRUE(kidRef) << "still there until the end of the frame";
    app->Step(1.0f / 60);
    EXPECT_FALSE(kidRef) << "children go with their parent";
    EXPECT_EQ(app->scenes().objectCount(), 0u);

    GameObject* timed = GameObject::Create("Timed");
    Ref<GameObject> timedRef(timed);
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
    EXPECT_FLOAT_EQ(gun->transform().position().x, 8);
    EXPECT_FLOAT_EQ(gun->transform().position().y, 1);
    gun->SetParent(nullptr);
    EXPECT_FLOAT_EQ(gun->transform().position().x, 8) << "world position stays";
    GameObject* a = GameObject::Create("a", p);
    GameObject* b = GameObject::Create("b", p);
    b->SetAsFirstSibling();
    EXPECT_EQ(p->child(0), b);
    EXPECT_EQ(p->child(1), a);
    EXPECT_EQ(b->path(), "P/b");
}

namespace {
// Destroys another object from its own OnDestroy, as game components do when they go.
class Chain : public Component {
public:
    GameObject* other = nullptr;

protected:
    void OnDestroy() override {
        if (other) Destroy(other);
        GameObject::Create("made during teardown");
    }
};
}  // namespace

TEST(Lifecycle, TeardownOfTheAppRunsEveryOnDestroySafely) {
    int destroyed = 0;
    {
        auto app = test::makeApp();
        AppScope scope(*app);
        GameObject* a = GameObject::Create("A");
        GameObject* b = GameObject::Create("B");
        DontDestroyOnLoad(b);
        a->AddComponent<Chain>()->other = b;
        b->AddComponent<Chain>()->other = a;
        struct Count : Component {
            int* n = nullptr;
            void OnDestroy() override { ++*n; }
        };
        b->AddComponent<Count>()->n = &destroyed;
    }
    EXPECT_EQ(destroyed, 1);
}
