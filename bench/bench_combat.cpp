// One frame of a full arena fight: four devices in one room on the in-process network, each with its soldier
// firing without pause at a row of practice targets, twenty targets on every device, and about a hundred
// bullets in flight on every device (the soldiers' own and others crossing the arena above their heads).
// BM_CoopFrame... puts twenty real enemies of mixed kinds in the targets' place. Reports the mean and 99th
// percentile of one device frame (mean_us, p99_us) and the heap allocations a device
// frame makes (allocs_per_frame), timed after 20 s of the fight; what a device frame of those first 20 s
// allocated is shown apart (warmup_allocs_per_frame).
#include <benchmark/benchmark.h>

#include "BenchRoom.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "arena/EnemyAI.hpp"
#include "combat/Bullet.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/PlayerData.hpp"
#include "content/GameComponents.hpp"
#include "match/GameManager.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/InProcessNetwork.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetPlayer.hpp"
#include "platform/net/NetView.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/ui/Joystick.hpp"
#include "progression/SaveSystem.hpp"

namespace {
std::atomic<uint64_t> g_allocations{0};
}  // namespace

// Every heap allocation of this program passes here, so that a frame's allocations can be counted. All kept
// out of line: inlined into a new/delete pair, malloc and free look mismatched to the compiler.
[[gnu::noinline]] void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t n, std::align_val_t a) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    size_t al = static_cast<size_t>(a);
    if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

constexpr int kDevices = 4;
constexpr int kTargets = 20;
constexpr size_t kBullets = 100;

struct Fight : bench::BenchRoom {
    std::vector<bw::CharacterControl*> soldiers;
    // Real enemies of mixed kinds in place of the practice targets, made by the master client.
    bool realEnemies = false;
    std::vector<bw::EnemyAI*> mobs;  // the master's copies

    static size_t bulletsOn(bw::App& a) {
        bw::AppScope s(a);
        bw::GameManager* gm = bw::GameManager::inst();
        size_t n = 0;
        for (auto& ch : gm->tempGroup->children())
            if (ch->alive() && ch->GetComponent<bw::Bullet>()) ++n;
        return n;
    }

    // Bullets crossing the arena above the soldiers' heads, so that every device flies kBullets of them.
    void topUp(size_t d) {
        bw::App& a = *apps[d];
        size_t have = bulletsOn(a);
        bw::AppScope s(a);
        bw::GameManager* gm = bw::GameManager::inst();
        bw::Random& rnd = a.random();
        for (size_t i = have; i < kBullets; ++i) {
            float y = rnd.Range(0.9f, 5.5f);
            bool right = rnd.Range(0, 2) == 0;
            bw::GameObject* g = a.scenes().Instantiate(gm->bulletPref, {rnd.Range(-19.0f, 19.0f), y, 0}, 0, gm->tempGroup);
            auto* b = g->GetComponent<bw::Bullet>();
            b->ownerBullet = &soldierOn(d, d)->gameObject();
            b->bulletType = static_cast<uint8_t>(rnd.Range(1, 6));
            b->bulletSpeed = b->bulletType >= 4 ? 120.0f : rnd.Range(28.0f, 50.0f);
            b->damage = 30;
            b->direction = {right ? 1.0f : -1.0f, 0, 0};
            b->NicknameOfOwnerHit = apps[d]->name();
            b->teamID = static_cast<int>(d) + 1;
        }
    }

    // One frame of every device, each device's frame timed alone in CPU time of this thread (so that other
    // programs on a shared machine do not count); the network's share is split evenly.
    static double cpuMicros() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) * 1e-3;
    }
    [[gnu::noinline]] void timedStep(std::vector<double>& deviceMicros) {
        const float dt = room.options().frameDelta;
        double t0 = cpuMicros();
        room.network().advance(dt);
        double share = (cpuMicros() - t0) / static_cast<double>(apps.size());
        for (auto& a : apps) {
            double s0 = cpuMicros();
            a->Step(dt);
            deviceMicros.push_back(cpuMicros() - s0 + share);
        }
    }

    // Nobody dies during the measurement: soldiers and enemies get their health back on every device.
    void keepAlive() {
        for (size_t d = 0; d < apps.size(); ++d) {
            bw::AppScope s(*apps[d]);
            for (size_t i = 0; i < soldiers.size(); ++i)
                if (bw::CharacterControl* c = soldierOn(i, d)) c->setHP(20000);
            for (bw::EnemyAI* m : mobs)
                if (bw::NetView* v = bw::NetClient::of(*apps[d]).findView(m->pView->ViewID()))
                    v->gameObject().GetComponent<bw::EnemyAI>()->HP = 20000;
        }
    }

    bw::CharacterControl* soldierOn(size_t i, size_t d) {
        bw::NetView* v = bw::NetClient::of(*apps[d]).findView(soldiers[i]->pView->ViewID());
        return v ? v->gameObject().GetComponent<bw::CharacterControl>() : nullptr;
    }

    // The fight's first seconds: its pools and lists grow to what the fight needs (every new height of use takes
    // memory once), the arena's portals show their first weapons. The timed frames are the fight after them.
    static constexpr int kWarmUpFrames = 1200;  // 20 s of play
    uint64_t warmUpAllocations = 0;
    void warmUp() {
        uint64_t before = g_allocations.load(std::memory_order_relaxed);
        for (int i = 1; i <= kWarmUpFrames; ++i) {
            step();
            if (i % 60 == 0) refresh();
        }
        warmUpAllocations = g_allocations.load(std::memory_order_relaxed) - before;
    }
    // What the measurement does every second of play: background bullets topped up, everyone's health back.
    void refresh() {
        for (size_t d = 0; d < apps.size(); ++d) topUp(d);
        keepAlive();
    }

    bool build() {
        // The arena brings its match manager, game data and aim marker.
        bool ready = join(kDevices, [](bw::App& a) {
            bw::SaveSystem::sv().advancedControl = true;
            bw::SaveSystem::sv().weapon = 7;
            a.prefs().SetInt("GameplayTutorial", 10);
        });
        if (!ready) return false;
        for (size_t i = 0; i < apps.size(); ++i) {
            bw::AppScope s(*apps[i]);
            bw::NetClient::of(*apps[i]).LocalPlayer()->SetCustomProperties(
                {{"TeamID", bw::WireValue(static_cast<int32_t>(i + 1))}});
            bw::GameObject* g = bw::NetClient::of(*apps[i]).Instantiate("Player", {0, -1, 0});
            if (!g) return false;
            soldiers.push_back(g->GetComponent<bw::CharacterControl>());
        }
        for (int i = 0; i < 150; ++i) step();  // every copy made, spawns done, protection over

        // Each soldier in its own lane, firing to the right at five targets; the lanes keep shots off the others.
        const float laneY[kDevices] = {-2.4f, -1.8f, -1.2f, -0.6f};
        const float startX[kDevices] = {-18.0f, -8.0f, 2.0f, 12.0f};
        for (size_t i = 0; i < apps.size(); ++i) {
            bw::App& a = *apps[i];
            bw::AppScope s(a);
            bw::CharacterControl* cc = soldiers[i];
            cc->transform().setPosition({startX[i], laneY[i], 0});
            cc->playerData->SwitchGun(7, true, -1);
            cc->activeMaxAmmo() = -1;  // shots spend nothing: the fight goes on
            for (int t = 0; t < kTargets && !realEnemies; ++t) {
                size_t lane = static_cast<size_t>(t) % kDevices;
                float x = startX[lane] + 3.0f + static_cast<float>(t / kDevices) * 1.2f;
                a.scenes().Instantiate("Target", {x, laneY[lane] - 0.35f, 0});
            }
            bw::GameObject* stick = bw::GameObject::Find("Canvas/Right Joystick");
            if (!stick) return false;
            stick->GetComponent<bw::Joystick>()->press({1, 0});
        }
        if (realEnemies) {
            bw::AppScope s(*apps[0]);
            constexpr int kKinds[] = {1, 2, 3, 4, 5, 6, 7};
            for (int t = 0; t < kTargets; ++t) {
                bw::GameObject* g = bw::NetClient::of(*apps[0]).InstantiateRoomObject("Mob", bw::EnemyAI::kPoolPosition);
                if (!g) return false;
                mobs.push_back(g->GetComponent<bw::EnemyAI>());
            }
            for (int i = 0; i < 10; ++i) step();
            for (int t = 0; t < kTargets; ++t) {
                size_t lane = static_cast<size_t>(t) % kDevices;
                float x = startX[lane] + 2.0f + static_cast<float>(t / kDevices) * 1.1f;
                mobs[static_cast<size_t>(t)]->pView->RPC("Spawn", bw::RpcTarget::AllStored,
                                                        static_cast<uint8_t>(kKinds[t % 7]), x, laneY[lane],
                                                        uint8_t{10});
            }
        }
        for (int i = 0; i < 60; ++i) step();
        keepAlive();
        for (size_t d = 0; d < apps.size(); ++d) topUp(d);
        for (int i = 0; i < 60; ++i) step();
        warmUp();
        for (size_t d = 0; d < apps.size(); ++d) {
            bw::AppScope s(*apps[d]);
            if (soldiers[d]->plGun != 7) return false;
            if (bulletsOn(*apps[d]) < kBullets * 9 / 10) return false;
        }
        return true;
    }
};

void runFight(benchmark::State& state, bool realEnemies) {
    Fight fight;
    fight.realEnemies = realEnemies;
    fight.enemies = false;  // the arena's spawners stay off: the fight brings its own
    if (!fight.build()) {
        state.SkipWithError("the fight could not be set up");
        return;
    }
    size_t frames = 0, samples = 0, bullets = 0;
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(state.max_iterations) * kDevices);
    uint64_t allocations = 0;
    for (auto _ : state) {
        uint64_t before = g_allocations.load(std::memory_order_relaxed);
        fight.timedStep(micros);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        // Background bullets never end; only the soldiers' own die at the targets and are fired anew.
        if (++frames % 60 == 0) {
            state.PauseTiming();
            for (size_t d = 0; d < fight.apps.size(); ++d) {
                bullets += Fight::bulletsOn(*fight.apps[d]);
                ++samples;
            }
            fight.refresh();
            state.ResumeTiming();
        }
    }
    // One iteration is one frame of each of the four devices: items are device frames.
    state.SetItemsProcessed(state.iterations() * kDevices);
    if (samples) state.counters["bullets_per_device"] = static_cast<double>(bullets) / static_cast<double>(samples);
    if (!micros.empty()) {
        double sum = 0;
        for (double m : micros) sum += m;
        // The master client also runs every enemy's decisions: its frames are the tail, so show its mean apart.
        double master = 0;
        for (size_t i = 0; i < micros.size(); i += kDevices) master += micros[i];
        state.counters["master_mean_us"] = master / static_cast<double>((micros.size() + kDevices - 1) / kDevices);
        state.counters["mean_us"] = sum / static_cast<double>(micros.size());
        for (auto [name, pct] : {std::pair{"p50_us", 50}, std::pair{"p90_us", 90}, std::pair{"p99_us", 99}}) {
            auto at = micros.begin() + static_cast<long>((micros.size() - 1) * static_cast<size_t>(pct) / 100);
            std::nth_element(micros.begin(), at, micros.end());
            state.counters[name] = *at;
        }
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(micros.size());
        state.counters["warmup_allocs_per_frame"] =
            static_cast<double>(fight.warmUpAllocations) / static_cast<double>(Fight::kWarmUpFrames * kDevices);
    }
}
void BM_CombatFrameFourSoldiersHundredBullets(benchmark::State& state) { runFight(state, false); }
// The co-op arena: the same with twenty live enemies of kinds 1 to 7 (AI, bursts, melee probes).
void BM_CoopFrameFourSoldiersTwentyEnemies(benchmark::State& state) { runFight(state, true); }
BENCHMARK(BM_CombatFrameFourSoldiersHundredBullets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoopFrameFourSoldiersTwentyEnemies)->Unit(benchmark::kMicrosecond);

}  // namespace
