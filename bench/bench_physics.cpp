/*
 * Times 2D physics queries and collider moves at two levels. Four benchmarks build an Arena and
 * call its PhysicsWorld2D directly, while the last takes only the arena's rays and sends them
 * through Physics2D at game objects in an App. Set-up comes before the timed loops, and fixed
 * seeds repeat the same shapes and rays, so timings can be compared between runs.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Random.hpp"
#include "platform/physics2d/BoxCollider2D.hpp"
#include "platform/physics2d/Physics2D.hpp"
#include "platform/physics2d/PhysicsWorld2D.hpp"

namespace bw {
namespace {

constexpr int kColliders = 300;
constexpr int kRays = 10000;

struct Ray {
    Vector2 origin, direction;
    float length;
};

// An arena 60 x 20 strewn with boxes, circles, capsules and concave outlines on layers 9 to 21.
struct Arena {
    PhysicsWorld2D world;
    std::vector<ColliderId> ids;
    std::vector<Ray> rays;

    // One generator supplies the colliders first and the rays after them, so an extra draw or
    // another kColliders changes what follows, and new timings no longer compare with old ones.
    Arena() {
        Random rng(42);
        for (int i = 0; i < kColliders; ++i) {
            Vector2 size{rng.Range(0.2f, 1.5f), rng.Range(0.2f, 1.5f)};
            ColliderShape2D shape;
            switch (i % 4) {
                case 0: shape = ColliderShape2D::Box(size); break;
                case 1: shape = ColliderShape2D::Circle(size.x * 0.5f); break;
                case 2: shape = ColliderShape2D::Capsule(size, CapsuleDirection2D::Vertical); break;
                default:
                    // The fourth point makes the outline concave: at size 1 x 1 the top edge dips
                    // from (1, 1) to (0.5, 0.3) and rises again to (0, 1).
                    shape = ColliderShape2D::Polygon({{{0, 0}, {size.x, 0}, {size.x, size.y}, {size.x * 0.5f, size.y * 0.3f},
                                                       {0, size.y}}});
                    break;
            }
            Pose2D pose{{rng.Range(-30.0f, 30.0f), rng.Range(-10.0f, 10.0f)}, rng.Range(0.0f, 360.0f), {1, 1}};
            // Layers run from 9 (i = 0) to 21 (i = 12), then start over. As 4 and 13 share no
            // factor, every shape kind meets every layer within 52 colliders.
            ids.push_back(world.create(shape, pose, 9 + i % 13));
        }
        for (int i = 0; i < kRays; ++i) {
            float a = rng.Range(0.0f, 2 * Mathf::PI);
            rays.push_back({{rng.Range(-30.0f, 30.0f), rng.Range(-10.0f, 10.0f)},
                            {std::cos(a), std::sin(a)},
                            rng.Range(2.0f, 12.0f)});
        }
    }
};

void BM_RaycastAll10k(benchmark::State& state) {
    Arena arena;
    std::vector<RaycastHit2D> hits;
    hits.reserve(64);
    int64_t total = 0;
    for (auto _ : state) {
        for (const Ray& r : arena.rays)
            total += arena.world.raycastAll(r.origin, r.direction, r.length, kAllLayers, hits);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kRays);
    // The total grows over all iterations, hence the division by all rays cast: 45000 hits in 3
    // iterations give 1.5 per ray.
    state.counters["hits_per_ray"] =
        benchmark::Counter(static_cast<double>(total) / static_cast<double>(state.iterations() * kRays));
}
BENCHMARK(BM_RaycastAll10k)->Unit(benchmark::kMillisecond);

void BM_Raycast10k(benchmark::State& state) {
    Arena arena;
    for (auto _ : state) {
        int found = 0;
        // The mask 0x4600 has bits 9, 10 and 14 set, where the benchmark above passes kAllLayers.
        for (const Ray& r : arena.rays)
            found += arena.world.raycast(r.origin, r.direction, r.length, 0x4600u) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_Raycast10k)->Unit(benchmark::kMillisecond);

void BM_OverlapBox10k(benchmark::State& state) {
    Arena arena;
    std::vector<ColliderId> ids;
    for (auto _ : state) {
        int found = 0;
        // Only the rays' origins matter here; one id list is reused for all queries.
        for (const Ray& r : arena.rays) found += arena.world.overlapBoxAll(r.origin, {8.5f, 3}, 0, 0x600u, ids);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_OverlapBox10k)->Unit(benchmark::kMillisecond);

// Every collider moves a little, as soldiers, enemies and doors do each frame.
void BM_MoveAll300(benchmark::State& state) {
    Arena arena;
    float t = 0;
    for (auto _ : state) {
        t += 0.016f;
        for (ColliderId id : arena.ids) {
            Pose2D p = arena.world.pose(id);
            // The step follows a sine of t, so each collider swings back and forth, at most about
            // 6.25 units from its start, and the arena keeps its density in long runs. Adding the
            // id puts colliders out of phase.
            p.position.x += 0.05f * std::sin(t + static_cast<float>(id));
            arena.world.setPose(id, p);
        }
    }
    state.SetItemsProcessed(state.iterations() * kColliders);
}
BENCHMARK(BM_MoveAll300)->Unit(benchmark::kMicrosecond);

// The same rays through the component layer: every query first checks all 300 colliders' objects for moves.
void BM_SceneRaycastAll10k(benchmark::State& state) {
    Arena arena;
    AppConfig cfg;
    cfg.echoLog = false;
    App app(cfg);
    // Create and RaycastAll are given no App, so the scope stays open through the timed loop.
    AppScope scope(app);
    // The seed is the arena's but the draws differ, so these unrotated boxes are not the arena's
    // colliders.
    Random rng(42);
    std::vector<GameObject*> objects;
    for (int i = 0; i < kColliders; ++i) {
        GameObject* g = GameObject::Create("C" + std::to_string(i));
        g->setLayer(9 + i % 13);
        g->transform().setPosition({rng.Range(-30.0f, 30.0f), rng.Range(-10.0f, 10.0f), 0});
        g->AddComponent<BoxCollider2D>()->setSize({rng.Range(0.2f, 1.5f), rng.Range(0.2f, 1.5f)});
        objects.push_back(g);
    }
    std::vector<RaycastHit2D> hits;
    int64_t total = 0;
    for (auto _ : state) {
        // A frame's worth of movement: a tenth of the objects step before the rays.
        for (size_t i = 0; i < objects.size(); i += 10) objects[i]->transform().Translate({0.01f, 0, 0});
        for (const Ray& r : arena.rays) total += Physics2D::RaycastAll(r.origin, r.direction, r.length, kAllLayers, hits);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_SceneRaycastAll10k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bw
