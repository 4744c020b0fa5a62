#pragma once
#include <filesystem>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Prefab.hpp"

namespace bw {

class App;
struct ObjectSpec;
struct ComponentSpec;
struct SceneSpec;

// The loaded objects of one App, their lifecycle, scene loading and prefabs.
class SceneManager {
public:
    explicit SceneManager(App& app);
    ~SceneManager();
    // Tears every object down, persistent ones too (the App calls it first while it is still whole).
    void shutdown();

    // Scenes found under assets/scenes, by build index.
    void scanScenes(const std::filesystem::path& scenesDir);
    const std::map<int, std::string>& buildScenes() const { return buildScenes_; }

    // Requests take effect at the end of the frame. Unknown scenes are logged and ignored.
    void LoadScene(int buildIndex);
    void LoadScene(std::string_view name);
    // Loads immediately (tests, start-up). False when the scene is missing or broken; the old scene stays.
    bool loadSceneNow(std::string_view name);
    bool loadSceneText(std::string_view json, const std::string& source);
    bool loadPending() const { return !pendingScene_.empty(); }
    const std::string& activeSceneName() const { return activeName_; }
    int activeSceneIndex() const { return activeIndex_; }
    // Called after a scene has loaded and its objects woke.
    int addSceneLoadedListener(std::function<void(const std::string& name, int buildIndex)> fn);
    void removeSceneLoadedListener(int id);

    // Prefabs from assets/prefabs/<name>.json, parsed once per App.
    Prefab GetPrefab(std::string_view name);
    GameObject* Instantiate(const Prefab& prefab, Vector3 position, float rotationZ = 0, GameObject* parent = nullptr);
    GameObject* Instantiate(std::string_view prefabName, Vector3 position, float rotationZ = 0,
                            GameObject* parent = nullptr);

    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    GameObject* find(std::string_view path) const;
    const ChildList& roots() const { return roots_; }
    size_t objectCount() const;

    void queueDestroy(GameObject* obj, float delay);
    void queueDestroy(Component* c);
    void dontDestroyOnLoad(GameObject* obj);

    // Frame steps, called by App in order.
    void runStarts();
    void runFixedUpdate();
    void runUpdate();
    void runLateUpdate();
    void processEndOfFrame();  // destroys, then a requested scene load
    void broadcastApplicationPause(bool paused);
    void broadcastApplicationQuit();

    // Lifecycle plumbing for GameObject.
    void onComponentAttached(Component* c);
    void onActivated(GameObject* obj);
    void onDeactivated(GameObject* obj);
    void onComponentEnabledChanged(Component* c);
    // Puts `c` in or out of the lists of calls after a change of what makes it callable (see calls_).
    void relist(Component* c);
    // Marks a listed `c` as sharing its LateUpdate with its type (see Component::shareLateUpdate).
    void reshare(Component* c);
    void attachRoot(std::unique_ptr<GameObject> obj);
    std::unique_ptr<GameObject> detach(GameObject* obj);

private:
    struct Made {
        Component* component;
        const ComponentSpec* spec;
        const std::string* source;
        GameObject* prefabRoot;  // the prefab instance it belongs to, whose paths it names; nullptr in a scene
        std::shared_ptr<const ComponentSpec> overlaid;  // a prefab's fields with the instance's laid over them
    };
    // The components an Instantiate or scene load made, waiting for their fields; the lists are kept for the
    // next one (a Deserialize may instantiate again, so each call in progress holds its own).
    std::deque<std::vector<Made>> madeLists_;
    size_t madeInUse_ = 0;
    struct MadeList {
        explicit MadeList(SceneManager& s)
            : scenes(s), made(s.madeInUse_ < s.madeLists_.size() ? s.madeLists_[s.madeInUse_] : s.madeLists_.emplace_back()) {
            ++s.madeInUse_;
        }
        ~MadeList() {
            made.clear();
            --scenes.madeInUse_;
        }
        MadeList(const MadeList&) = delete;
        MadeList& operator=(const MadeList&) = delete;
        SceneManager& scenes;
        std::vector<Made>& made;
    };
    GameObject* build(const ObjectSpec& spec, GameObject* parent, std::vector<Made>& made, int depth,
                      GameObject* prefabRoot = nullptr);
    void applyFields(GameObject* contextRoot, const std::vector<GameObject*>* sceneRoots, const std::vector<Made>& made);
    static void markPlaced(GameObject* root);
    bool loadSpec(const SceneSpec& spec);
    void teardown(GameObject* obj);
    void teardownComponent(Component* c);
    void flushDestroys();
    void awaken(Component* c);

    App& app_;
    ChildList roots_;
    // Every component in creation order; nulled when destroyed, compacted at a frame end once enough are gone.
    std::vector<Component*> dispatch_;
    size_t deadInDispatch_ = 0;
    // The components that are due a Start, FixedUpdate, Update or LateUpdate now, in creation order: a pass visits
    // only those. A component joins a list when it becomes callable (awoken, enabled, on an active object, not
    // destroyed; started for the frame's calls, not yet for Start) and leaves when it stops being so, is started,
    // or turns out not to override the call. One that joins during a pass is called in it when it comes later in
    // creation order than the one being called, as a walk of every component checking each would; one that
    // leaves is skipped. A left entry stays, its index marked kGone and its component null, until the end of a
    // frame squeezes it out. A pass reads only the components; the indices are for finding places. The components of
    // a type sharing its LateUpdate are listed each in its place, marked with their shared call: a pass calls the
    // first it reaches and passes the others by on the mark alone.
    enum CallList : uint8_t { kStartCalls, kFixedCalls, kUpdateCalls, kLateCalls, kCallLists };
    static constexpr uint32_t kGone = 0x80000000u;
    struct Calls {
        std::vector<uint32_t> index;        // into dispatch_, | kGone once left
        std::vector<Component*> component;  // null once left
        std::vector<uint8_t> shared;        // 1 + its shared call in sharedCalls_, or 0
        size_t size() const { return index.size(); }
    };
    Calls calls_[kCallLists];
    struct SharedCall {
        uint32_t type;
        uint64_t calledInPass;
    };
    std::vector<SharedCall> sharedCalls_;
    uint64_t passes_[kCallLists] = {};
    uint8_t sharedMark(CallList list, const Component* c);
    size_t goneInCalls_[kCallLists] = {};
    size_t cursor_[kCallLists] = {};  // where the pass running on a list is
    bool running_[kCallLists] = {};
    void join(CallList list, Component* c);
    void leave(CallList list, Component* c);
    size_t findCall(CallList list, uint32_t index) const;
    // The call is a template argument so that each pass makes a plain virtual call.
    template <void (Component::*Call)()>
    void runCalls(CallList list, uint8_t baseBit);
    void dropCall(CallList list, size_t k) {
        calls_[list].index[k] |= kGone;
        calls_[list].component[k] = nullptr;
        calls_[list].shared[k] = 0;
        ++goneInCalls_[list];
    }
    void squeezeCalls(CallList list, bool renumbered);
    void compactDispatch();
    struct Queued {
        Object* obj;
        std::shared_ptr<ObjectLife> life;
        bool isComponent;
    };
    std::vector<Queued> destroyQueue_;
    std::vector<Queued> spareQueue_;
    struct Delayed {
        Ref<GameObject> obj;
        double at;
    };
    std::vector<Delayed> delayed_;
    double nextDelayedAt_ = std::numeric_limits<double>::infinity();  // none due before
    void runDelayed(double now);
    std::map<int, std::string> buildScenes_;
    std::map<std::string, std::filesystem::path, std::less<>> sceneFiles_;
    std::filesystem::path prefabDir_;
    std::map<std::string, Prefab, std::less<>> prefabs_;
    std::string pendingScene_;
    std::string activeName_;
    int activeIndex_ = -1;
    std::vector<std::pair<int, std::function<void(const std::string&, int)>>> loadedListeners_;
    int nextListenerId_ = 1;
};

}  // namespace bw
