#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/engine/Math.hpp"

namespace bw {

// Axis-aligned box; touching boxes overlap.
struct Aabb2D {
    Vector2 lo{}, hi{};
    bool overlaps(const Aabb2D& o) const { return lo.x <= o.hi.x && o.lo.x <= hi.x && lo.y <= o.hi.y && o.lo.y <= hi.y; }
};
static_assert(sizeof(Aabb2D) == 4 * sizeof(float), "read as four floats in a row");

// The broad phase of a PhysicsWorld2D: boxes carrying layer bits, in one hashed grid of square cells for all
// layers. A box is listed in every cell it touches; one that would touch too many (an arena-wide zone) is
// listed apart and met by every query. Queries visit the cells of the query box, so a short ray opens one or
// two cells instead of walking a tree per layer; a query box covering many cells looks at every box instead.
// Nothing allocates once the pools have grown to the largest number of boxes and cell entries seen.
class BroadPhase2D {
public:
    using ProxyId = int32_t;

    BroadPhase2D();

    ProxyId create(const Aabb2D& box, uint32_t bits, uint64_t data);
    void destroy(ProxyId id);
    // Cheap while the box stays within the same cells.
    void move(ProxyId id, const Aabb2D& box);
    void setBits(ProxyId id, uint32_t bits);
    uint64_t data(ProxyId id) const { return proxies_[static_cast<size_t>(id)].data; }
    const Aabb2D& box(ProxyId id) const { return proxies_[static_cast<size_t>(id)].box; }
    size_t count() const { return live_; }

    // Calls visit(data) once for every box with a bit in `mask` that overlaps `query`.
    template <class F>
    void query(const Aabb2D& query, uint32_t mask, F&& visit);
    // False when query() would visit nothing: no box with a bit in `mask` is listed in the query's cells or apart.
    // A bullet's step, most often, which then costs a few instructions instead of a walk over its cells' entries.
    bool mayMeet(const Aabb2D& query, uint32_t mask) const;

private:
    static constexpr float kCellSize = 2.0f;
    static constexpr int kBucketBits = 10;
    static constexpr int64_t kMaxCellsPerBox = 64;
    static constexpr int64_t kMaxCellsPerQuery = 48;

    struct Cells {
        int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        int64_t count() const { return (int64_t{x1} - x0 + 1) * (int64_t{y1} - y0 + 1); }
        bool operator==(const Cells&) const = default;
    };
    static_assert(sizeof(Cells) == 4 * sizeof(int32_t), "written as four integers in a row");
    struct Proxy {
        Aabb2D box;
        uint32_t bits = 0;
        uint32_t stamp = 0;
        uint64_t data = 0;
        Cells cells;        // listed in these cells, unless wide
        int32_t wideSlot = -1;  // index in wide_ when listed apart
        int32_t nextFree = -1;
        bool live = false;
    };
    struct Entry {
        uint32_t bits;
        ProxyId proxy;
        int32_t next;
    };

    // The cells a box touches. They need only keep the order of the coordinates (so that a box and a query that
    // overlap share a cell): NaN and far-off values land on the outermost cells.
    static Cells cellsOf(const Aabb2D& b) {
#if defined(__SSE2__)
        // The four coordinates at once: scale, clamp (NaN takes the lower bound), truncate, and step down where
        // truncating went up (below zero).
        __m128 v = _mm_mul_ps(_mm_loadu_ps(&b.lo.x), _mm_set1_ps(1.0f / kCellSize));
        v = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-1e9f)), _mm_set1_ps(1e9f));
        __m128i t = _mm_cvttps_epi32(v);
        t = _mm_add_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), v)));
        Cells c;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&c), t);
        return c;
#else
        auto cell = [](float v) {
            float c = v * (1.0f / kCellSize);
            c = c > -1e9f ? c : -1e9f;
            c = c < 1e9f ? c : 1e9f;
            auto i = static_cast<int32_t>(c);
            return static_cast<float>(i) > c ? i - 1 : i;
        };
        return {cell(b.lo.x), cell(b.lo.y), cell(b.hi.x), cell(b.hi.y)};
#endif
    }
    static uint32_t bucketOf(int32_t cx, int32_t cy) {
        uint32_t h = static_cast<uint32_t>(cx) * 0x9E3779B1u + static_cast<uint32_t>(cy) * 0x85EBCA77u;
        return (h ^ (h >> 16)) & ((1u << kBucketBits) - 1);
    }
    static bool valid(const Aabb2D& b) { return b.lo.x <= b.hi.x && b.lo.y <= b.hi.y; }
    static bool listedApart(const Aabb2D& b, const Cells& c) { return c.count() > kMaxCellsPerBox || !valid(b); }
    uint32_t nextStamp() { return ++stamp_ != 0 ? stamp_ : restartStamps(); }
    uint32_t restartStamps();
    void list(ProxyId id);
    void unlist(ProxyId id);
    void refreshBucketBits(uint32_t bucket);
    void refreshWideBits();

    template <class F>
    void visitIfMeets(Proxy& p, const Aabb2D& query, uint32_t st, F& visit) {
        if (p.stamp == st) return;
        p.stamp = st;
        if (p.box.overlaps(query)) visit(p.data);
    }

    std::vector<Proxy> proxies_;
    ProxyId freeProxy_ = -1;
    size_t live_ = 0;
    std::vector<int32_t> heads_;  // first entry of each bucket
    std::vector<uint32_t> bucketBits_;  // the bits of a bucket's entries together
    std::vector<Entry> entries_;
    int32_t freeEntry_ = -1;
    std::vector<ProxyId> wide_;
    uint32_t wideBits_ = 0;  // of the boxes listed apart
    uint32_t stamp_ = 0;
};

template <class F>
void BroadPhase2D::query(const Aabb2D& q, uint32_t mask, F&& visit) {
    uint32_t st = nextStamp();
    Cells c = cellsOf(q);
    // A broken query box (NaN, inverted) opens at most one cell and meets nothing.
    if (c.count() > kMaxCellsPerQuery) {
        for (Proxy& p : proxies_)
            if (p.live && (p.bits & mask)) visitIfMeets(p, q, st, visit);
        return;
    }
    for (ProxyId id : wide_) {
        Proxy& p = proxies_[static_cast<size_t>(id)];
        if (p.bits & mask) visitIfMeets(p, q, st, visit);
    }
    for (int32_t cy = c.y0; cy <= c.y1; ++cy) {
        for (int32_t cx = c.x0; cx <= c.x1; ++cx) {
            for (int32_t e = heads_[bucketOf(cx, cy)]; e >= 0;) {
                const Entry& en = entries_[static_cast<size_t>(e)];
                e = en.next;
                if (en.bits & mask) visitIfMeets(proxies_[static_cast<size_t>(en.proxy)], q, st, visit);
            }
        }
    }
}

inline bool BroadPhase2D::mayMeet(const Aabb2D& q, uint32_t mask) const {
    if (wideBits_ & mask) return true;
    Cells c = cellsOf(q);
    if (c.count() > kMaxCellsPerQuery) return true;
    for (int32_t cy = c.y0; cy <= c.y1; ++cy)
        for (int32_t cx = c.x0; cx <= c.x1; ++cx)
            if (bucketBits_[bucketOf(cx, cy)] & mask) return true;
    return false;
}

}  // namespace bw
