/*
 * Drives one copy of the game through its frames and tracks which App is current on each thread.
 * Step() makes its App current with an AppScope, advances the clocks, then runs scenes, hooks,
 * routines and tweens in a fixed order. The constructor makes the other services before the scene
 * manager, and the destructor shuts the scenes down first. Hooks can be added or removed during a
 * run, because runHooks() and removeHook() share a running count.
 */
#include "platform/engine/App.hpp"

#include <atomic>
#include <chrono>

#include "platform/engine/ComponentRegistry.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/prefs/Prefs.hpp"

namespace bw {

namespace {
// The one current-App pointer: which device a frame, a message delivery or a test body belongs to.
thread_local App* g_currentApp = nullptr;
}  // namespace

// The previous pointer is put back on exit, so scopes nest, provided they end in reverse order of
// creation.
AppScope::AppScope(App& app) : previous_(g_currentApp) { g_currentApp = &app; }
AppScope::~AppScope() { g_currentApp = previous_; }

App& App::current() {
    if (!g_currentApp) {
        // Reaching game code outside any App is a programming error; fail loudly rather than corrupt state.
        std::fprintf(stderr, "fatal: no current App (missing AppScope)\n");
        std::abort();
    }
    return *g_currentApp;
}
App* App::currentOrNull() { return g_currentApp; }

App::App(AppConfig config)
    : config_(std::move(config)),
      log_(config_.name, config_.echoLog),
      random_(config_.seeded ? config_.seed
                             : static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())),
      scheduler_(std::make_unique<Scheduler>(time_)),
      tweens_(std::make_unique<Tweens>(time_)),
      registry_(std::make_unique<ComponentRegistry>()) {
    AppScope scope(*this);
    prefs_ = config_.dataDir.empty() ? makeMemoryPrefs() : openPrefs(config_.dataDir, config_.profile);
    if (!prefs_) {
        Log::Error("Device store under '{}' could not be opened; using memory for this run", config_.dataDir.string());
        prefs_ = makeMemoryPrefs();
    }
    if (config_.registerComponents) config_.registerComponents(*registry_);
    scenes_ = std::make_unique<SceneManager>(*this);
    scenes_->scanScenes(config_.assetsDir / "scenes");
}

// The counter is shared by all Apps, so a type has the same slot in each. Relaxed order is enough,
// since only uniqueness matters.
uint32_t App::nextStateSlot() {
    static std::atomic<uint32_t> count{0};
    return count.fetch_add(1, std::memory_order_relaxed);
}

App::~App() {
    AppScope scope(*this);
    scenes_->shutdown();  // objects first, while the scene manager, routines and per-App state still exist
    scenes_.reset();
    tweens_.reset();
    scheduler_.reset();
    stateSlots_.clear();
    states_.clear();
}

int App::addHook(FramePhase phase, std::function<void()> fn) {
    int id = nextHookId_++;
    hooks_.push_back({id, phase, std::move(fn)});
    return id;
}

void App::removeHook(int id) {
    if (id == 0) return;
    if (runningHooks_ == 0) {
        std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
        return;
    }
    // A hook may remove itself or another while running: keep the entry until the run is over.
    for (auto& h : hooks_)
        if (h.id == id) h.id = 0;
}

void App::runHooks(FramePhase phase) {
    ++runningHooks_;
    // The size is read again on each turn, so a hook added for this phase during the run is called
    // in it too.
    for (size_t i = 0; i < hooks_.size(); ++i)
        if (hooks_[i].id != 0 && hooks_[i].phase == phase) hooks_[i].fn();
    // Only the outermost run erases; a nested one doing so would shift entries under the outer
    // loop's index.
    if (--runningHooks_ == 0) std::erase_if(hooks_, [](const Hook& h) { return h.id == 0; });
}

void App::Step(float realDelta) {
    AppScope scope(*this);
    auto& t = time_;
    if (realDelta < 0) realDelta = 0;
    t.unscaledDeltaTime = realDelta;
    t.realtimeSinceStartup += realDelta;
    t.unscaledTime += realDelta;
    // Clamped first, then scaled: with a maximum of 0.1 and a scale of 0.5, a 0.4 s frame adds
    // 0.05 s here but 0.4 s to the unscaled clocks.
    t.deltaTime = std::min(realDelta, t.maximumDeltaTime) * t.timeScale;
    t.time += t.deltaTime;
    ++t.frameCount;

    scenes_->runStarts();

    // 1. fixed steps
    t.fixedAccumulator += t.deltaTime;
    // The remainder carries over to the next frame: 0.05 s at a step of 0.02 runs two steps and
    // keeps 0.01. The test for a positive step prevents an endless loop at zero.
    while (t.fixedAccumulator >= t.fixedDeltaTime && t.fixedDeltaTime > 0) {
        t.fixedAccumulator -= t.fixedDeltaTime;
        t.fixedTime += t.fixedDeltaTime;
        ++t.fixedStepCount;
        t.inFixedStep = true;
        scenes_->runFixedUpdate();
        scheduler_->run(Scheduler::Phase::FixedStep);
        t.inFixedStep = false;
    }
    // 2. network delivery
    runHooks(FramePhase::NetworkDeliver);
    // 3. Update, then routines and delayed calls
    scenes_->runStarts();
    scenes_->runUpdate();
    scheduler_->run(Scheduler::Phase::Update);
    tweens_->run();
    // 4.
    scenes_->runLateUpdate();
    // 5. drawing
    runHooks(FramePhase::Draw);
    // 6.
    scheduler_->run(Scheduler::Phase::EndOfFrame);
    // 7. destroys, scene load, outgoing traffic
    scenes_->processEndOfFrame();
    runHooks(FramePhase::NetworkFlush);
}

void App::StepFrames(int frames, float realDelta) {
    for (int i = 0; i < frames; ++i) Step(realDelta);
}

void App::SendApplicationPause(bool paused) {
    AppScope scope(*this);
    scenes_->broadcastApplicationPause(paused);
}

void App::Quit() {
    AppScope scope(*this);
    if (quitting_) return;
    // Set before the broadcast, so a handler that calls Quit() again returns at once.
    quitting_ = true;
    scenes_->broadcastApplicationQuit();
}

}  // namespace bw
