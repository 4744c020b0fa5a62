/*
 * Drives the scene manager through small JSON scenes and prefabs written to a temporary folder:
 * loading, path references, objects that survive a load, and files that are broken or hostile.
 * Keeper and Pointer are registered as component types so that the files can name them, and their
 * fields show what was read. Each App scans the scenes when it is built, so a test writes its
 * files first, then makes the App and enters its scope. Two further tests build objects in code,
 * to check that Apps share no state and that components are found by type.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EngineTestSupport.hpp"
#include "platform/engine/FieldReader.hpp"

using namespace bw;

namespace {

// A keep-alive singleton, as the game's registries are: the first one survives loads, later ones go.
struct KeeperState {
    // Reached through app().state, so each App has a slot of its own. Null means that no Keeper
    // has claimed it.
    Component* inst = nullptr;
};
class Keeper : public Component {
public:
    int updates = 0;
    int value = 0;
    GameObject* target = nullptr;
    Prefab spawn;
    // In the file, target is a path and spawn a prefab name; reading turns them into an object and
    // a Prefab. A field whose value has the wrong type keeps its default.
    void Deserialize(const FieldReader& f) override {
        f.read("value", value);
        f.read("target", target);
        f.read("spawn", spawn);
    }

protected:
    // The first Keeper to wake claims the slot and is kept across loads. A later one finds it
    // taken and queues its own object for destruction, returning before DontDestroyOnLoad so that
    // the duplicate is not kept as well.
    void Awake() override {
        auto& st = app().state<KeeperState>();
        if (st.inst && st.inst != this) {
            Destroy(&gameObject());
            return;
        }
        st.inst = this;
        DontDestroyOnLoad(&gameObject());
    }
    void Update() override { ++updates; }
    void OnDestroy() override {
        auto& st = app().state<KeeperState>();
        // Only the holder clears the slot. Without this check a duplicate on its way out would
        // wipe the entry of the survivor.
        if (st.inst == this) st.inst = nullptr;
    }
};

// Names an object by path, as a slider names its fill.
class Pointer : public Component {
public:
    GameObject* target = nullptr;
    // A default that differs from the lists in the files, so that a field left untouched can be
    // told from one that was read.
    std::vector<float> weights{1, 2};
    void Deserialize(const FieldReader& f) override {
        f.read("target", target);
        f.read("weights", weights);
    }
};

// Owns a folder that is unique to the process and to this object, and deletes it when it goes. The
// tests declare it before the App, so the files outlast the App that reads them.
struct TempAssets {
    std::filesystem::path dir;
    TempAssets() {
        dir = std::filesystem::temp_directory_path() / ("bw_scene_" + std::to_string(::getpid()) + "_" +
                                                        std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "prefabs");
    }
    ~TempAssets() { std::filesystem::remove_all(dir); }
    void write(const std::string& rel, const std::string& text) {
        std::ofstream(dir / rel) << text;
    }
    // Scene files have to be in place before this call, because the App looks through them as it
    // starts: a garbled one is already in its log when the constructor returns.
    std::unique_ptr<App> app(std::string name = "t") {
        AppConfig cfg;
        cfg.name = std::move(name);
        cfg.echoLog = false;
        cfg.assetsDir = dir;
        cfg.registerComponents = [](ComponentRegistry& r) {
            r.add<Keeper>("Keeper");
            r.add<Pointer>("Pointer");
        };
        return std::make_unique<App>(cfg);
    }
};

// Registry comes first yet points at Canvas/Stick, which is listed after it, so paths can only be
// resolved once the objects of the whole scene exist.
const char* kMenu = R"({"name":"Menu","buildIndex":0,"objects":[
  {"name":"Registry","components":[{"type":"Keeper","value":7,"target":"Canvas/Stick","spawn":"Bullet"}]},
  {"name":"Canvas","children":[{"name":"Stick","position":[1,2]}]}
]})";
const char* kArena = R"({"name":"Arena","buildIndex":1,"objects":[{"name":"Floor","layer":13,"tag":"Objects"}]})";

}  // namespace

TEST(Scenes, LoadByIndexAndNameResolvesPathsAndSurvivors) {
    TempAssets a;
    a.write("scenes/Menu.json", kMenu);
    a.write("scenes/Arena.json", kArena);
    a.write("prefabs/Bullet.json", R"({"name":"Bullet","layer":14,"children":[{"name":"Trail"}]})");
    auto app = a.app();
    AppScope scope(*app);
    ASSERT_TRUE(app->scenes().loadSceneNow("Menu"));
    auto* keeper = GameObject::Find("Registry")->GetComponent<Keeper>();
    ASSERT_NE(keeper, nullptr);
    EXPECT_EQ(keeper->value, 7);
    ASSERT_NE(keeper->target, nullptr);
    EXPECT_EQ(keeper->target->path(), "Canvas/Stick");
    EXPECT_FLOAT_EQ(keeper->target->transform().position().y, 2);
    ASSERT_TRUE(keeper->spawn);
    GameObject* b = app->scenes().Instantiate(keeper->spawn, {3, 4, 0});
    EXPECT_EQ(b->layer(), 14);
    EXPECT_NE(b->FindChild("Trail"), nullptr);

    // LoadScene leaves the change to the next step, whereas loadSceneNow has finished, and tells
    // whether it worked, by the time it returns.
    app->scenes().LoadScene(1);
    app->Step(1.0f / 60);
    EXPECT_EQ(app->scenes().activeSceneName(), "Arena");
    EXPECT_EQ(app->scenes().activeSceneIndex(), 1);
    EXPECT_EQ(GameObject::Find("Canvas"), nullptr);
    EXPECT_EQ(GameObject::Find("Registry")->GetComponent<Keeper>(), keeper) << "kept alive across loads";
    EXPECT_EQ(GameObject::Find("Floor")->tag, "Objects");

    // Back to the menu: its own Registry is a later duplicate and destroys itself within the same frame.
    app->scenes().LoadScene("Menu");
    app->Step(1.0f / 60);
    int registries = 0;
    for (auto& r : app->scenes().roots()) registries += r->name == "Registry";
    EXPECT_EQ(registries, 1);
    EXPECT_EQ(app->state<KeeperState>().inst, keeper);
    int before = keeper->updates;
    app->Step(1.0f / 60);
    // Exactly one more: surviving two loads must neither drop the Keeper from the update list nor
    // enter it twice.
    EXPECT_EQ(keeper->updates, before + 1);
}

TEST(Scenes, PathsInsideAPrefabNameItsOwnInstanceWhereverItIsPlaced) {
    TempAssets a;
    // Paths in a prefab start at the root of its instance, and "." is that root. In the instance
    // called Left, "Inner" means Left/Inner, and the "." on Inner means Left.
    a.write("prefabs/Panel.json", R"({"name":"Panel","components":[{"type":"Pointer","target":"Inner"}],
        "children":[{"name":"Inner","components":[{"type":"Pointer","target":"."}]}]})");
    // Sub is itself an instance of Panel under another name. The Panel's own "Inner" must then
    // lead to Both/Sub/Inner, while the Menu's path starts one level higher, at Both.
    a.write("prefabs/Menu.json", R"({"name":"Menu","components":[{"type":"Pointer","target":"Sub/Inner"}],
        "children":[{"name":"Sub","prefab":"Panel"}]})");
    a.write("scenes/Two.json", R"({"name":"Two","objects":[
        {"name":"Left","prefab":"Panel"},{"name":"Right","prefab":"Panel"},{"name":"Both","prefab":"Menu"},
        {"name":"Scene","components":[{"type":"Pointer","target":"Right/Inner"}]}]})");
    auto app = a.app();
    AppScope scope(*app);
    ASSERT_TRUE(app->scenes().loadSceneNow("Two"));
    GameObject* made = app->scenes().Instantiate("Panel", {0, 0, 0});
    ASSERT_NE(made, nullptr);
    // Renaming gives this instance a root name of its own to be found by. Its target's path()
    // follows the new name.
    made->name = "Made";
    const std::pair<const char*, const char*> cases[] = {
        {"Left", "Left/Inner"},   {"Left/Inner", "Left"},        {"Right", "Right/Inner"},
        {"Both", "Both/Sub/Inner"}, {"Both/Sub", "Both/Sub/Inner"}, {"Scene", "Right/Inner"},
        {"Made", "Made/Inner"},
    };
    for (auto [holder, target] : cases) {
        SCOPED_TRACE(holder);
        GameObject* o = GameObject::Find(holder);
        ASSERT_NE(o, nullptr);
        GameObject* t = o->GetComponent<Pointer>()->target;
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->path(), target);
    }
    EXPECT_FALSE(app->log().contains("no object at path"));
}

TEST(Scenes, BrokenFilesFailCleanlyAndTheAppGoesOn) {
    TempAssets a;
    a.write("scenes/Arena.json", kArena);
    // A bad value on the object itself, here a text for its layer, fails the whole scene. Bad
    // component entries, as in Odd.json, are only logged, and the rest of the object is kept.
    a.write("scenes/Broken.json", R"({"name":"Broken","objects":[{"name":"X","layer":"high"}]})");
    a.write("scenes/Odd.json", R"({"name":"Odd","objects":[{"name":"X","components":[
        {"type":"NoSuchThing"},{"type":"Keeper","value":"seven","colour":3}]},
        {"name":"Y","components":[{"type":"Pointer","weights":[4,5,6]}]},
        {"name":"Z","components":[{"type":"Pointer","weights":[7,"eight"]}]}]})");
    a.write("scenes/Garbled.json", "{\"name\":\"Garbled\",");  // its header fails too: it is skipped at scan
    auto app = a.app();
    AppScope scope(*app);
    EXPECT_TRUE(app->log().contains("Garbled.json")) << "a garbled scene is reported at start-up";
    ASSERT_TRUE(app->scenes().loadSceneNow("Arena"));

    EXPECT_FALSE(app->scenes().loadSceneNow("Broken"));
    EXPECT_TRUE(app->log().contains("objects[0].layer")) << "the message says where it broke";
    EXPECT_NE(GameObject::Find("Floor"), nullptr) << "the old scene stays";
    EXPECT_FALSE(app->scenes().loadSceneNow("Missing"));
    // The second argument is the name that error messages use for the text; no such file is
    // needed.
    EXPECT_FALSE(app->scenes().loadSceneText("{ nope", "inline.json"));
    EXPECT_TRUE(app->log().contains("inline.json: malformed JSON, parse error at line 1"));

    ASSERT_TRUE(app->scenes().loadSceneNow("Odd"));
    GameObject* x = GameObject::Find("X");
    ASSERT_NE(x, nullptr) << "the object is kept without the unknown component";
    EXPECT_EQ(x->components().size(), 1u);
    EXPECT_EQ(x->GetComponent<Keeper>()->value, 0) << "a field of the wrong type keeps its default";
    EXPECT_TRUE(app->log().contains("unknown component type 'NoSuchThing'"));
    EXPECT_TRUE(app->log().contains("unknown field 'colour'"));
    EXPECT_TRUE(app->log().contains("field 'value' must be"));
    EXPECT_EQ(GameObject::Find("Y")->GetComponent<Pointer>()->weights, (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(GameObject::Find("Z")->GetComponent<Pointer>()->weights, (std::vector<float>{1, 2}))
        << "a list with a bad element leaves the field as it was";
    EXPECT_TRUE(app->log().contains("field 'weights' must be"));
    app->StepFrames(3);

    // A name that climbs out of the prefabs folder yields an empty prefab, even though
    // scenes/Arena.json exists.
    EXPECT_FALSE(app->scenes().GetPrefab("../scenes/Arena"));
    EXPECT_FALSE(app->scenes().GetPrefab("Nope"));
    EXPECT_EQ(app->scenes().Instantiate("Nope", {0, 0, 0}), nullptr);
}

// Hostile scene and prefab files: each is refused with a line naming the file and the place, and the others
// load as before.
TEST(Scenes, HostileFilesAreRefusedAndTheOthersStillLoad) {
    TempAssets a;
    a.write("scenes/Arena.json", kArena);
    a.write("scenes/ArenaAgain.json", R"({"name":"Arena","objects":[{"name":"Impostor"}]})");
    // 1e400 is too large even for a double, so parsing fails and the App reports it at start-up;
    // the number begins at column 51. The 1e300 in Far.json parses as a double but exceeds a
    // float, so it is refused only when the position is read.
    a.write("scenes/Huge.json", R"({"name":"Huge","objects":[{"name":"X","position":[1e400, 0]}]})");
    a.write("scenes/Far.json", R"({"name":"Far","objects":[{"name":"X","position":[1e300, 0]}]})");
    // Opens 50000 nested objects and closes none. The message expected below is the one about
    // depth, not the one about text that ends too soon.
    std::string deep = R"({"name":"Deep","objects":[)";
    for (int i = 0; i < 50000; ++i) deep += R"({"name":"C","children":[)";
    a.write("scenes/Deep.json", deep);
    a.write("prefabs/Bad.json", R"({"name":"Bad","rotation":1e400})");
    auto app = a.app();
    AppScope scope(*app);

    EXPECT_TRUE(app->log().contains("Huge.json: malformed JSON, number overflow parsing '1e400' at line 1, column 51"));
    EXPECT_TRUE(app->log().contains("Deep.json: nested deeper than"));
    EXPECT_TRUE(app->log().contains("ArenaAgain.json names scene 'Arena', which"));
    ASSERT_TRUE(app->scenes().loadSceneNow("Arena"));
    EXPECT_NE(GameObject::Find("Floor"), nullptr) << "the first file of a name keeps it";
    EXPECT_EQ(GameObject::Find("Impostor"), nullptr);
    EXPECT_FALSE(app->scenes().loadSceneNow("Huge"));
    EXPECT_FALSE(app->scenes().loadSceneNow("Far"));
    EXPECT_TRUE(app->log().contains("position")) << "a number beyond a float is refused where it stands";
    EXPECT_FALSE(app->scenes().GetPrefab("Bad"));
    EXPECT_TRUE(app->log().contains("Bad.json: malformed JSON, number overflow"));
    EXPECT_NE(GameObject::Find("Floor"), nullptr);
}

TEST(Apps, TwoAppsInOneProcessShareNothing) {
    auto a = test::makeApp("a");
    auto b = test::makeApp("b");
    struct Counter {
        int n = 0;
    };
    {
        AppScope s(*a);
        GameObject::Create("OnlyInA");
        a->state<Counter>().n = 5;
        Log::Info("hello from a");
        Time::setTimeScale(0.5f);
    }
    {
        AppScope s(*b);
        EXPECT_EQ(GameObject::Find("OnlyInA"), nullptr);
        EXPECT_EQ(b->state<Counter>().n, 0);
        EXPECT_FALSE(b->log().contains("hello from a"));
        EXPECT_EQ(Time::timeScale(), 1.0f);
    }
    EXPECT_TRUE(a->log().contains("hello from a"));
    // A step of one second is cut to 1/3 before the scale applies, so a gains 1/3 * 0.5, about
    // 0.167, and b gains the full 1/3.
    a->Step(1);
    b->Step(1);
    EXPECT_NEAR(a->time().time, 1.0 / 3 * 0.5, 1e-6) << "the delta cap, then the scale";
    EXPECT_NEAR(b->time().time, 1.0 / 3, 1e-6);
    EXPECT_EQ(a->random().nextU32(), b->random().nextU32()) << "equal seeds draw equal values";
}

namespace {
// Not a Component, so finding one by this type takes a cast across the object rather than down
// from Component. In Boss and Crate it is a second base, and its address can differ from that of
// the Component part; reusing the raw pointer would call through the wrong part.
struct Hittable {
    virtual ~Hittable() = default;
    virtual int armour() const = 0;
};
class Body : public Component {};
class Boss : public Body, public Hittable {
public:
    int armour() const override { return 3; }
};
class Crate : public Component, public Hittable {
public:
    int armour() const override { return 1; }
};
}  // namespace

TEST(Scenes, ComponentsAreFoundByTheirOwnTypeAndEveryBase) {
    auto app = test::makeApp();
    AppScope s(*app);
    GameObject* g = GameObject::Create("Mixed");
    auto* crate = g->AddComponent<Crate>();
    auto* boss = g->AddComponent<Boss>();
    GameObject* plain = GameObject::Create("Plain");
    auto* body = plain->AddComponent<Body>();

    // Each answer twice: the second comes from what the first lookup remembered.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(g->GetComponent<Boss>(), boss);
        EXPECT_EQ(g->GetComponent<Body>(), boss) << "a derived type answers for its base";
        EXPECT_EQ(g->GetComponent<Crate>(), crate);
        EXPECT_EQ(g->GetComponent<Hittable>(), static_cast<Hittable*>(crate)) << "the first in order";
        EXPECT_EQ(g->GetComponent<Hittable>()->armour(), 1);
        EXPECT_EQ(g->GetComponent<test::Probe>(), nullptr);
        EXPECT_EQ(plain->GetComponent<Body>(), body);
        EXPECT_EQ(plain->GetComponent<Boss>(), nullptr) << "a base is not its derived type";
        EXPECT_EQ(plain->GetComponent<Hittable>(), nullptr);
        // The list follows the order in which components were added, crate and then boss, so
        // all[1] is the boss with armour 3.
        std::vector<Hittable*> all;
        g->GetComponents(all);
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[1]->armour(), 3) << "a cross cast lands on the right part of the object";
    }
    Destroy(crate);
    // The loop above made the lookup remember the crate for this type. That answer has to be
    // dropped as soon as the destroy is queued, not at the next step.
    EXPECT_EQ(g->GetComponent<Hittable>(), static_cast<Hittable*>(boss)) << "a queued destroy hides it at once";
    app->Step(1.0f / 60);
    EXPECT_EQ(g->GetComponent<Crate>(), nullptr);
    EXPECT_EQ(g->GetComponent<Body>(), boss);
}
