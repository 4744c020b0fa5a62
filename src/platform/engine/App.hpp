#pragma once
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/engine/Log.hpp"
#include "platform/engine/Random.hpp"
#include "platform/engine/Routine.hpp"
#include "platform/engine/Time.hpp"
#include "platform/engine/Tweens.hpp"

namespace bw {

class GameObject;
class Prefs;
class SceneManager;
class ComponentRegistry;

struct AppConfig {
    std::string name = "device";
    // Seed of the App's shared generator; unset means a time-based seed.
    bool seeded = true;
    uint32_t seed = 1;
    // Folder of the device store; empty keeps the store in memory.
    std::filesystem::path dataDir;
    std::string profile = "default";
    std::filesystem::path assetsDir = BW_ASSETS_DIR;
    bool echoLog = true;
    std::function<void(ComponentRegistry&)> registerComponents;
};

// Where in the frame a hook runs (see App::Step).
enum class FramePhase : uint8_t { NetworkDeliver, Draw, NetworkFlush };

// One running copy of the game: what one phone holds. Everything the game calls "static" lives here.
class App {
public:
    explicit App(AppConfig config = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    static App& current();
    static App* currentOrNull();

    // One frame: fixed steps, network delivery, Update, routines, LateUpdate, drawing, end-of-frame routines,
    // destroys and scene loads, outgoing network traffic.
    void Step(float realDelta);
    void StepFrames(int frames, float realDelta = 1.0f / 60.0f);

    const AppConfig& config() const { return config_; }
    const std::string& name() const { return config_.name; }
    TimeState& time() { return time_; }
    Scheduler& scheduler() { return *scheduler_; }
    Tweens& tweens() { return *tweens_; }
    Random& random() { return random_; }
    Log& log() { return log_; }
    Prefs& prefs() { return *prefs_; }
    SceneManager& scenes() { return *scenes_; }
    ComponentRegistry& registry() { return *registry_; }
    const std::filesystem::path& assetsDir() const { return config_.assetsDir; }

    // Per-App state of type T, created on first use and destroyed with the App (after all objects).
    template <class T>
    T& state() {
        // Asked for many times a frame (T::inst() of every scene singleton): each type's state is remembered at
        // a small number of its own, so a look-up is an index.
        const uint32_t slot = stateSlot<T>();
        if (slot < stateSlots_.size() && stateSlots_[slot]) return *static_cast<T*>(stateSlots_[slot]);
        // One program, one static library: each type's type_info object is unique, so its address is the key.
        const std::type_info* key = &typeid(T);
        auto it = states_.find(key);
        T* raw;
        if (it == states_.end()) {
            auto holder = std::make_unique<Holder<T>>();
            raw = &holder->value;
            states_.emplace(key, std::move(holder));
        } else {
            raw = &static_cast<Holder<T>*>(it->second.get())->value;
        }
        if (slot >= stateSlots_.size()) stateSlots_.resize(slot + 1, nullptr);
        stateSlots_[slot] = raw;
        return *raw;
    }

    // Objects with placement watchers at or below them that moved, changed parent, activity or layer since the
    // list was last taken, each once (GameObject::notePlacementChange). The reader clears each one's mark.
    std::vector<GameObject*>& placementChanges() { return placementChanges_; }

    int addHook(FramePhase phase, std::function<void()> fn);
    void removeHook(int id);

    // The application losing or regaining focus (pause) and quitting, as the platform reports them.
    void SendApplicationPause(bool paused);
    void Quit();
    bool quitting() const { return quitting_; }

private:
    friend class GameObject;
    struct HolderBase {
        virtual ~HolderBase() = default;
    };
    template <class T>
    struct Holder : HolderBase {
        T value{};
    };
    void runHooks(FramePhase phase);
    static uint32_t nextStateSlot();
    template <class T>
    static uint32_t stateSlot() {
        static const uint32_t slot = nextStateSlot();
        return slot;
    }

    AppConfig config_;
    Log log_;
    TimeState time_;
    Random random_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<Tweens> tweens_;
    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<ComponentRegistry> registry_;
    std::unordered_map<const std::type_info*, std::unique_ptr<HolderBase>> states_;
    std::vector<void*> stateSlots_;  // each state by its type's slot, once asked for
    std::vector<GameObject*> placementChanges_;  // before scenes_: objects leave it as they are freed
    std::unique_ptr<SceneManager> scenes_;
    struct Hook {
        int id;  // 0 once removed while hooks were running
        FramePhase phase;
        std::function<void()> fn;
    };
    // A deque: a hook added while one runs must not move the one running.
    std::deque<Hook> hooks_;
    int runningHooks_ = 0;
    int nextHookId_ = 1;
    bool quitting_ = false;
};

// Makes an App current for the duration of a scope: its frame step, delivering messages to it, a test body.
class AppScope {
public:
    explicit AppScope(App& app);
    ~AppScope();
    AppScope(const AppScope&) = delete;
    AppScope& operator=(const AppScope&) = delete;

private:
    App* previous_;
};

}  // namespace bw
