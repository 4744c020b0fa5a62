/*
 * Keeps colliders as convex Box2D shapes and answers point, overlap, ray and box-cast queries over
 * them. A shape and a pose are baked into pieces, whose bounds enter one broad phase as proxies
 * that carry the packed collider id and piece index. A query walks the broad phase with a slightly
 * widened box, decodes each proxy back to its record, filters by layer and trigger, and then runs
 * the exact Box2D test. Casts gather raw hits in a buffer shared by the world, then sort and
 * convert them. That buffer and the per-record stamps belong to the query in progress, so queries
 * on one world must not overlap.
 */
#include "platform/physics2d/PhysicsWorld2D.hpp"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <utility>

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_distance.h>
#include <box2d/b2_polygon_shape.h>

#include "platform/physics2d/BroadPhase2D.hpp"
#include "platform/physics2d/PolygonDecomposition.hpp"

namespace bw {
namespace {

// Far beyond any arena; an infinite cast becomes this long.
constexpr float kMaxCastDistance = 1e6f;
// Outlines thinner than this have no area.
constexpr float kMinExtent = 1e-6f;
// Shapes closer than this touch.
constexpr float kTouch = 1e-5f;
// The broad phase holds tight boxes; queries widen theirs by this, more than kTouch and any rounding in an arena,
// so that it never drops a collider the exact test would find.
constexpr float kBroadMargin = 1e-3f;

b2Vec2 toB2(Vector2 v) { return {v.x, v.y}; }
Vector2 fromB2(b2Vec2 v) { return {v.x, v.y}; }

bool finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool finite(const Pose2D& p) { return finite(p.position) && std::isfinite(p.rotation) && finite(p.scale); }
// Where a query may start. Far out a float's step outgrows a short ray, which Box2D asserts on; nothing of an
// arena is there, so such a query (from a broken file or a hostile peer) finds nothing.
constexpr float kMaxCoordinate = 1e6f;
bool usable(Vector2 v) { return finite(v) && std::fabs(v.x) <= kMaxCoordinate && std::fabs(v.y) <= kMaxCoordinate; }

Aabb2D toAabb(const b2AABB& b) { return {fromB2(b.lowerBound), fromB2(b.upperBound)}; }
Aabb2D widened(const b2AABB& b) {
    return {{b.lowerBound.x - kBroadMargin, b.lowerBound.y - kBroadMargin},
            {b.upperBound.x + kBroadMargin, b.upperBound.y + kBroadMargin}};
}

// Edges count as inside. This is the cheap check made before a piece's exact point test.
bool aabbContains(const b2AABB& box, b2Vec2 p) {
    return p.x >= box.lowerBound.x && p.x <= box.upperBound.x && p.y >= box.lowerBound.y && p.y <= box.upperBound.y;
}

// Fills a Box2D polygon from counter-clockwise convex points without its hull step, which would replace
// a degenerate outline by a 1x1 box.
bool fillPolygon(b2PolygonShape& poly, const b2Vec2* pts, int n) {
    // The vertex and normal arrays of a Box2D polygon have room for b2_maxPolygonVertices entries,
    // so a longer outline must not reach the loop.
    if (n < 3 || n > b2_maxPolygonVertices) return false;
    float area = 0;
    b2Vec2 c(0, 0);
    for (int i = 0; i < n; ++i) {
        b2Vec2 e = pts[(i + 1) % n] - pts[i];
        // An edge this short has no dependable direction, so its normal could not be made unit.
        if (e.LengthSquared() < kMinExtent * kMinExtent) return false;
        poly.m_vertices[i] = pts[i];
        // The cross product with 1 turns the edge (x, y) into (y, -x), which points outward on a
        // counter-clockwise outline: the bottom edge (1, 0) gives (0, -1).
        b2Vec2 nrm = b2Cross(e, 1.0f);
        nrm.Normalize();
        poly.m_normals[i] = nrm;
        // The outline is cut into a fan of triangles around the first point. Their signed areas
        // add up to the polygon's, and the first and last turns of the loop add zero.
        float a = 0.5f * b2Cross(pts[i] - pts[0], pts[(i + 1) % n] - pts[0]);
        area += a;
        // A triangle's centroid is a third of the sum of its corners; weighting it by area and
        // dividing by the total below gives the polygon's centroid.
        c += (a / 3.0f) * (pts[0] + pts[i] + pts[(i + 1) % n]);
    }
    // Written as a negation so that a NaN area fails too. A clockwise outline has a negative area
    // and is rejected here as well.
    if (!(area > kMinExtent * kMinExtent)) return false;
    poly.m_count = n;
    poly.m_centroid = (1.0f / area) * c;
    poly.m_radius = 0;  // exact outlines: no skin
    return true;
}

// One convex part of a collider, already scaled but not yet turned or moved: the record's
// transform does that in each test. Only the shape that isCircle selects is filled.
struct Piece {
    bool isCircle = false;
    b2CircleShape circle;
    b2PolygonShape poly;
    b2AABB aabb{};  // tight, in world space
    // Set only for polygon colliders, whose pieces enter the broad phase one by one; otherwise -1.
    BroadPhase2D::ProxyId proxy = -1;
    const b2Shape& shape() const {
        return isCircle ? static_cast<const b2Shape&>(circle) : static_cast<const b2Shape&>(poly);
    }
};

// A collider's pieces, side by side. The one piece of a box or a circle is kept in place, so that a collider first
// shown mid-match (a portal's weapon) is made without the heap; capsules and polygons spill into a list.
class PieceList {
public:
    bool empty() const { return size() == 0; }
    size_t size() const { return spilled_ ? more_.size() : single_; }
    // Points at the in-place piece even when the list is empty, so look at size() before reading
    // through it.
    Piece* data() { return spilled_ ? more_.data() : &one_; }
    const Piece* data() const { return spilled_ ? more_.data() : &one_; }
    Piece* begin() { return data(); }
    Piece* end() { return data() + size(); }
    const Piece* begin() const { return data(); }
    const Piece* end() const { return data() + size(); }
    Piece& operator[](size_t i) { return data()[i]; }
    const Piece& front() const { return *data(); }
    // The list keeps its capacity, so baking the same polygon again can reuse it. The in-place
    // piece keeps its old contents, which no longer count.
    void clear() {
        single_ = 0;
        spilled_ = false;
        more_.clear();
    }
    // May move the pieces from the in-place slot to the list or grow the list, so pointers and
    // ranges taken earlier do not survive it.
    void push_back(const Piece& p) {
        if (!spilled_ && single_ == 0) {
            one_ = p;
            single_ = 1;
            return;
        }
        if (!spilled_) {
            // The second piece arrives: the first is copied over so that all of them lie side by
            // side, and the in-place one is out of use until clear().
            more_.assign(1, one_);
            spilled_ = true;
        }
        more_.push_back(p);
    }

private:
    Piece one_;
    std::vector<Piece> more_;
    uint32_t single_ = 0;  // 0 or 1 while not spilled
    bool spilled_ = false;
};

// Everything known about one collider, at the index that is its id. Pieces and bounds derive from
// shape, convex and pose, and have to be rebuilt when the outline or the scale changes.
struct Record {
    // False for a destroyed record whose id waits to be handed out again.
    bool used = false;
    bool enabled = true;
    bool active = true;
    bool trigger = false;
    // True exactly while the collider has proxies in the broad phase; setters look at it before
    // touching them.
    bool inTree = false;
    int layer = 0;
    uint32_t layerBit = 1;
    Collider2D* collider = nullptr;
    GameObject* object = nullptr;
    ColliderShape2D shape;                      // paths cleared: they live in `convex`
    std::vector<std::vector<Vector2>> convex;   // polygon pieces in object space, offset applied
    Pose2D pose;
    bool poseFinite = true;
    b2Transform xf;
    PieceList pieces;
    // Polygons put each piece in the broad phase (an arena outline can be large); the small kinds go in whole.
    bool perPiece = false;
    BroadPhase2D::ProxyId proxy = -1;
    b2AABB aabb{};
    // Equals the current query's stamp once that query has recorded this collider, which keeps a
    // collider of many pieces from being reported twice.
    uint32_t stamp = 0;
    // Index of this collider's hit in the raw buffer; meaningful only while the stamp is the
    // current query's.
    int32_t slot = -1;
};

// A hit before it is tied to its object. The fraction runs from 0 at the start of the cast to 1 at
// its end.
struct RawHit {
    ColliderId id;
    float fraction;
    b2Vec2 normal;
    b2Vec2 point;
};

// Ties in distance go to the lower id, so the order of hits does not depend on how the broad phase
// visits them.
bool rawLess(const RawHit& a, const RawHit& b) {
    return a.fraction < b.fraction || (a.fraction == b.fraction && a.id < b.id);
}

// The collider id sits in the upper half and the piece index in the lower: collider 3, piece 2
// becomes 0x0000000300000002.
uint64_t pack(ColliderId rec, uint32_t unit) { return (uint64_t{static_cast<uint32_t>(rec)} << 32) | unit; }
ColliderId recOf(uint64_t u) { return static_cast<ColliderId>(u >> 32); }
// Stands in place of a piece index and means all pieces of the collider.
constexpr uint32_t kWhole = 0xFFFFFFFFu;
uint32_t unitOf(uint64_t u) { return static_cast<uint32_t>(u & 0xFFFFFFFFu); }

// The pieces one broad-phase proxy stands for.
struct PieceRange {
    // The end is one past the last piece. The range points into the record's own list, so it holds
    // only until the pieces are baked again.
    const Piece* first;
    const Piece* last;
    const Piece* begin() const { return first; }
    const Piece* end() const { return last; }
};

// A cast after its input was checked and its direction made unit.
struct Cast {
    bool valid = false;    // false: nothing can be hit (no direction and starting inside is off)
    bool sweep = false;    // false: only what contains the start
    b2Vec2 dir{0, 0};      // unit
    float length = 0;
};

constexpr float kMinDirection = 1e-12f;
constexpr float kMinDistance = 1e-7f;  // shorter casts only find what contains their start

// Direction (3, 4) with distance 10 becomes unit (0.6, 0.8) and length 10. A zero direction or
// distance leaves a test of the start alone, valid only if starting inside counts. A direction
// whose length is not finite leaves the cast invalid, and so without hits.
Cast makeCast(Vector2 direction, float distance, bool startInside) {
    Cast c;
    float len = direction.magnitude();
    if (!std::isfinite(len)) return c;
    if (!(distance > 0)) distance = 0;  // negative and NaN alike
    distance = std::min(distance, kMaxCastDistance);
    if (len > kMinDirection && distance > kMinDistance) {
        c.dir = b2Vec2(direction.x / len, direction.y / len);
        c.length = distance;
        c.sweep = true;
        c.valid = true;
    } else {
        // The direction is still wanted without a sweep: its opposite becomes the normal of a hit
        // at the start. The length stays 0.
        if (len > kMinDirection) c.dir = b2Vec2(direction.x / len, direction.y / len);
        c.valid = startInside;
    }
    return c;
}

}  // namespace

struct PhysicsWorld2D::Impl {
    // Gives the queries the settings as they are at the moment of the call, so a changed setting
    // needs no rebuild.
    PhysicsWorld2D& owner;
    // One broad phase for all layers: its proxies carry their collider's layer bit, which a query's mask filters.
    BroadPhase2D broad;
    // Indexed by collider id. A create may grow the vector and move the records, so a Record
    // reference must not be held across one.
    std::vector<Record> records;
    std::vector<ColliderId> freeIds;
    size_t live = 0;
    uint32_t stamp = 0;
    // Filled by one query and overwritten by the next; results have to be converted before another
    // query runs.
    std::vector<RawHit> raw;

    // The hits of one cast: a ray across a crowded arena meets a few dozen colliders at most.
    explicit Impl(PhysicsWorld2D& o) : owner(o) { raw.reserve(64); }

    // Unchecked: callers test valid() first or take the id from a live proxy.
    Record& rec(ColliderId id) { return records[static_cast<size_t>(id)]; }
    // Works by address, so it needs a reference to the element in the vector, never to a copy.
    ColliderId idOf(const Record& r) const { return static_cast<ColliderId>(&r - records.data()); }
    const Record& rec(ColliderId id) const { return records[static_cast<size_t>(id)]; }

    uint32_t nextStamp() {
        // When the counter wraps to 0, the marks of long past queries could match a new stamp. All
        // are reset and counting restarts at 1, since 0 means never seen.
        if (++stamp == 0) {
            for (auto& r : records) r.stamp = 0;
            stamp = 1;
        }
        return stamp;
    }

    // The trigger flag is tested here and not in the broad phase, whose proxies carry only the
    // layer bit. Changing the flag or the setting therefore takes effect at the next query.
    bool passes(const Record& r, uint32_t mask) const {
        return (r.layerBit & mask) != 0 && (!r.trigger || owner.settings.queriesHitTriggers);
    }

    // Rebuilds the pieces from the outline and the pose's scale.
    void bake(Record& r) {
        // Drops the proxy ids stored in the pieces too, so the collider must already be out of the
        // broad phase.
        r.pieces.clear();
        // Without pieces the collider also stays out of the broad phase until a finite pose
        // arrives.
        if (!r.poseFinite) return;
        const Vector2 s = r.pose.scale;
        const ColliderShape2D& sh = r.shape;
        // The scale keeps its sign here, so a mirrored object also mirrors the offset. Polygons
        // ignore this centre because their offset is already in their points.
        const Vector2 center{sh.offset.x * s.x, sh.offset.y * s.y};
        auto addCircle = [&](Vector2 c, float radius) {
            Piece p;
            p.isCircle = true;
            p.circle.m_p = toB2(c);
            p.circle.m_radius = radius;
            r.pieces.push_back(p);
        };
        auto addBox = [&](Vector2 c, float hx, float hy) {
            Piece p;
            p.poly.SetAsBox(hx, hy, toB2(c), 0);
            // Box2D gives polygons a thin skin by default; without it the box ends exactly at its
            // outline.
            p.poly.m_radius = 0;
            r.pieces.push_back(p);
        };
        switch (sh.type) {
            case ColliderType2D::Box: {
                // A negative scale gives the same box, and a size near zero gives none, so the
                // collider cannot be hit.
                float hx = std::fabs(sh.size.x * s.x) * 0.5f, hy = std::fabs(sh.size.y * s.y) * 0.5f;
                if (hx > kMinExtent && hy > kMinExtent) addBox(center, hx, hy);
                break;
            }
            case ColliderType2D::Circle: {
                // A circle stays a circle under uneven scale and takes the larger factor: radius
                // 0.5 under scale (2, -3) becomes 1.5.
                float radius = std::fabs(sh.radius) * std::max(std::fabs(s.x), std::fabs(s.y));
                if (radius > kMinExtent) addCircle(center, radius);
                break;
            }
            case ColliderType2D::Capsule: {
                float w = std::fabs(sh.size.x * s.x), h = std::fabs(sh.size.y * s.y);
                bool vertical = sh.direction == CapsuleDirection2D::Vertical;
                // Width and height are scaled first, then split into a radius and half the
                // straight part. A vertical 1 by 3 capsule gets radius 0.5 and half 1: a box of
                // half extents 0.5 by 1 with circles one unit above and below the centre.
                float radius = (vertical ? w : h) * 0.5f;
                float half = std::max(0.0f, ((vertical ? h : w) - 2 * radius) * 0.5f);
                if (radius <= kMinExtent) break;
                // A capsule no longer than it is wide has no straight part and is just a circle: a
                // vertical 2 by 1 one has radius 1.
                if (half <= kMinExtent) {
                    addCircle(center, radius);
                    break;
                }
                Vector2 axis = vertical ? Vector2{0, half} : Vector2{half, 0};
                addBox(center, vertical ? radius : half, vertical ? half : radius);
                addCircle(center + axis, radius);
                addCircle(center - axis, radius);
                break;
            }
            case ColliderType2D::Polygon: {
                if (std::fabs(s.x) <= kMinExtent || std::fabs(s.y) <= kMinExtent) break;
                // One negative axis flips the winding, and fillPolygon needs counter-clockwise
                // points, so they are read backwards. Two negative axes amount to a half turn,
                // which keeps the winding.
                bool mirrored = (s.x < 0) != (s.y < 0);
                b2Vec2 pts[b2_maxPolygonVertices];
                for (const auto& cv : r.convex) {
                    int n = static_cast<int>(cv.size());
                    // The point buffer above holds no more than this; such a piece is left out and
                    // the others still count.
                    if (n > b2_maxPolygonVertices) continue;
                    for (int i = 0; i < n; ++i) {
                        Vector2 v = cv[static_cast<size_t>(mirrored ? n - 1 - i : i)];
                        pts[i] = b2Vec2(v.x * s.x, v.y * s.y);
                    }
                    Piece p;
                    // A piece that the scale has made too thin is dropped, and the rest of the
                    // outline stays.
                    if (fillPolygon(p.poly, pts, n)) r.pieces.push_back(p);
                }
                break;
            }
        }
    }

    void computeAabbs(Record& r) {
        // With the polygon radius at 0 these bounds are tight, which is what the broad phase is
        // given.
        for (auto& p : r.pieces) p.shape().ComputeAABB(&p.aabb, r.xf, 0);
        // The old overall bounds are left standing, so readers must check for pieces before using
        // them.
        if (r.pieces.empty()) return;
        r.aabb = r.pieces.front().aabb;
        for (const auto& p : r.pieces) r.aabb.Combine(p.aabb);
    }

    // Record and pieces of a broad-phase proxy's data.
    std::pair<Record*, PieceRange> decode(uint64_t u) {
        // The proxy stores an index, not a pointer, and so stays right when the records move in
        // memory.
        Record& r = rec(recOf(u));
        uint32_t unit = unitOf(u);
        const Piece* base = r.pieces.data();
        if (unit == kWhole) return {&r, {base, base + r.pieces.size()}};
        return {&r, {base + unit, base + unit + 1}};
    }

    // Has to run while the pieces still hold their proxy ids: clearing or replacing them first
    // would leave proxies behind that decode to wrong pieces.
    void removeFromTree(Record& r) {
        if (!r.inTree) return;
        for (auto& p : r.pieces) {
            if (p.proxy >= 0) broad.destroy(p.proxy);
            p.proxy = -1;
        }
        if (r.proxy >= 0) broad.destroy(r.proxy);
        r.proxy = -1;
        r.inTree = false;
    }

    // Makes the broad phase agree with the flags, by creating or removing proxies only when the
    // answer changes. A collider already in it is left alone, so new bounds or layers must be
    // passed on by the setters.
    void updateMembership(ColliderId id) {
        Record& r = rec(id);
        bool want = r.enabled && r.active && !r.pieces.empty() && r.poseFinite;
        if (want == r.inTree) return;
        if (!want) {
            removeFromTree(r);
            return;
        }
        if (r.perPiece) {
            for (size_t i = 0; i < r.pieces.size(); ++i)
                r.pieces[i].proxy = broad.create(toAabb(r.pieces[i].aabb), r.layerBit, pack(id, static_cast<uint32_t>(i)));
        } else {
            r.proxy = broad.create(toAabb(r.aabb), r.layerBit, pack(id, kWhole));
        }
        r.inTree = true;
    }

    // The order matters: proxies go while their ids are known, the pieces are baked, their bounds
    // computed, and only then are new proxies made from those bounds.
    void rebuild(ColliderId id) {
        Record& r = rec(id);
        removeFromTree(r);
        bake(r);
        computeAabbs(r);
        updateMembership(id);
    }

    void setPose(Record& r, const Pose2D& pose) {
        r.pose = pose;
        r.poseFinite = finite(pose);
        // Rotation comes in degrees and Box2D takes radians. The scale is not part of the
        // transform; bake puts it into the pieces.
        if (r.poseFinite) r.xf.Set(toB2(r.pose.position), r.pose.rotation * (b2_pi / 180.0f));
        else r.xf.SetIdentity();
    }

    // Stores the outline but leaves the pieces as they were, so a rebuild must follow. Returns how
    // many polygon paths could not be decomposed; the other paths are still used.
    int assignShape(Record& r, const ColliderShape2D& shape) {
        int rejected = 0;
        r.shape = shape;
        r.shape.paths.clear();
        r.perPiece = shape.type == ColliderType2D::Polygon;
        r.convex.clear();
        if (shape.type == ColliderType2D::Polygon) {
            std::vector<Vector2> moved;
            for (const auto& path : shape.paths) {
                moved.clear();
                // The offset goes into the points before the scale does, so it is scaled with
                // them, just as the centre of the other kinds is.
                for (Vector2 v : path) moved.push_back(v + shape.offset);
                if (!PolygonDecomposition::Decompose(moved, r.convex)) ++rejected;
            }
        }
        return rejected;
    }

    // ---- queries ----

    // Pieces whose area holds `p`, one hit per collider, into `raw`.
    void collectContaining(b2Vec2 p, uint32_t mask, b2Vec2 normal) {
        // Appends to the raw buffer without clearing it; that is the caller's task.
        uint32_t st = nextStamp();
        b2AABB box;
        box.lowerBound = p;
        box.upperBound = p;
        broad.query(widened(box), mask, [&](uint64_t data) {
            auto [r, range] = decode(data);
            // A polygon comes up once for each of its pieces, and after the first that holds the
            // point the others are skipped.
            if (r->stamp == st || !passes(*r, mask)) return;
            for (const Piece& pc : range) {
                if (!pc.shape().TestPoint(r->xf, p)) continue;
                // Marked only on success: after a miss in this piece, another piece of the same
                // collider may still hold the point.
                r->stamp = st;
                raw.push_back({idOf(*r), 0.0f, normal, p});
                break;
            }
        });
    }

    // One ray; `all` keeps the nearest hit of every collider in `raw`, otherwise only the nearest overall.
    // Most rays (a bullet's step, an enemy's look past the view blockers) meet nothing: they are answered here,
    // inline in the query, before any set-up of a walk.
    [[gnu::always_inline]] void castRay(b2Vec2 origin, const Cast& c, uint32_t mask, bool all) {
        raw.clear();
        // The buffer is already empty here, so callers read this as a miss.
        if (!c.valid || !usable(fromB2(origin))) return;
        if (!c.sweep) {
            castFromInside(origin, c, mask, all);
            return;
        }
        b2RayCastInput in;
        in.p1 = origin;
        // The ray is passed to Box2D as two end points with a maximum fraction of 1, so the
        // fractions it returns are shares of the cast's length.
        in.p2 = origin + c.length * c.dir;
        in.maxFraction = 1.0f;
        b2AABB box;
        box.lowerBound = b2Min(in.p1, in.p2);
        box.upperBound = b2Max(in.p1, in.p2);
        const Aabb2D query = widened(box);
        if (broad.mayMeet(query, mask)) sweepRay(in, query, c, mask, all);
    }

    [[gnu::noinline]] void castFromInside(b2Vec2 origin, const Cast& c, uint32_t mask, bool all) {
        // Every hit found here has fraction 0, so the single answer is the collider with the
        // lowest id.
        collectContaining(origin, mask, -c.dir);
        if (!all && raw.size() > 1) {
            auto best = std::min_element(raw.begin(), raw.end(), rawLess);
            RawHit h = *best;
            raw.clear();
            raw.push_back(h);
        }
    }

    [[gnu::noinline]] void sweepRay(const b2RayCastInput& in, const Aabb2D& query, const Cast& c, uint32_t mask, bool all) {
        const b2Vec2 origin = in.p1;
        b2Vec2 span = in.p2 - in.p1;
        // A short ray can vanish in rounding: near 1,000,000 floats lie 0.0625 apart, so a ray of
        // 0.01 ends where it starts. It returns without hits.
        if (!(span.LengthSquared() > 0.0f) || !std::isfinite(span.x) || !std::isfinite(span.y)) return;
        uint32_t st = nextStamp();
        const bool startInside = owner.settings.queriesStartInColliders;
        // Fraction 2 lies beyond any real hit, so the first one found replaces it.
        RawHit best{kNoCollider, 2.0f, {0, 0}, {0, 0}};
        broad.query(query, mask, [&](uint64_t data) {
            auto [rp, range] = decode(data);
            Record& r = *rp;
            if (!passes(r, mask)) return;
            float frac = 2.0f;
            b2Vec2 normal(0, 0);
            for (const Piece& pc : range) {
                // Box2D's ray cast finds nothing when it starts inside a solid shape, so the start
                // gets its own test, bounds first because they are cheap. Nothing can be nearer
                // than fraction 0, so the remaining pieces are skipped.
                if (startInside && aabbContains(pc.aabb, in.p1) && pc.shape().TestPoint(r.xf, in.p1)) {
                    frac = 0;
                    normal = -c.dir;
                    break;
                }
                b2RayCastOutput out;
                if (pc.shape().RayCast(&out, in, r.xf, 0) && out.fraction < frac) {
                    frac = out.fraction;
                    normal = out.normal;
                }
            }
            if (frac > 1.0f) return;
            ColliderId id = idOf(r);
            if (all) {
                // The first piece hit gives the collider its slot, and nearer pieces then improve
                // it: pieces at 0.6 and 0.4 leave one hit at 0.4.
                if (r.stamp != st) {
                    r.stamp = st;
                    r.slot = static_cast<int32_t>(raw.size());
                    raw.push_back({id, frac, normal, {0, 0}});
                } else if (frac < raw[static_cast<size_t>(r.slot)].fraction) {
                    raw[static_cast<size_t>(r.slot)].fraction = frac;
                    raw[static_cast<size_t>(r.slot)].normal = normal;
                }
                return;
            }
            // Every collider is tested along the whole ray, so that which one wins never depends on the order
            // the broad phase hands them over in.
            RawHit h{id, frac, normal, {0, 0}};
            if (rawLess(h, best)) best = h;
        });
        if (!all && best.id != kNoCollider) raw.push_back(best);
        // Points are worked out once the winners are known: from (2, 0) along (1, 0), length 10
        // and fraction 0.25 give (4.5, 0).
        for (auto& h : raw) h.point = origin + (h.fraction * c.length) * c.dir;
    }

    // Clears the caller's vector even when there is nothing to report, so no hits of an earlier
    // query remain in it.
    void emitHits(const Cast& c, std::vector<RaycastHit2D>& results, bool rayCentroid, b2Vec2 origin) {
        results.clear();
        if (raw.empty()) return;  // most of a bullet's steps
        std::sort(raw.begin(), raw.end(), rawLess);
        for (const RawHit& h : raw) results.push_back(makeHit(h, c, rayCentroid, origin));
    }

    RaycastHit2D makeHit(const RawHit& h, const Cast& c, bool rayCentroid, b2Vec2 origin) const {
        const Record& r = rec(h.id);
        RaycastHit2D hit;
        hit.collider = r.collider;
        hit.gameObject = r.object;
        hit.colliderId = h.id;
        hit.point = fromB2(h.point);
        hit.normal = fromB2(h.normal);
        hit.fraction = c.sweep ? h.fraction : 0.0f;
        hit.distance = hit.fraction * c.length;
        // For a box the centroid is its centre at the moment of contact, while the point lies at
        // the contact itself: a box cast from (0, 0) along x for 10 with fraction 0.3 has its
        // centroid at (3, 0).
        hit.centroid = rayCentroid ? hit.point : fromB2(origin + hit.distance * c.dir);
        return hit;
    }

    // Every collider whose outline meets the query proxy (placed by xfB), in collider order.
    void overlapProxy(const b2DistanceProxy& query, const b2Transform& xfB, const b2AABB& box, uint32_t mask,
                      std::vector<ColliderId>& results) {
        // A fresh stamp for each query makes all earlier marks stale without touching the records.
        uint32_t st = nextStamp();
        results.clear();
        struct Cb {
            Impl* w;
            const b2DistanceProxy& q;
            const b2Transform& xfB;
            const b2AABB& box;
            uint32_t mask, st;
            std::vector<ColliderId>& out;
            void operator()(uint64_t data) {
                auto [r, range] = w->decode(data);
                if (r->stamp == st || !w->passes(*r, mask)) return;
                for (const Piece& pc : range) {
                    // A capsule comes as one proxy for three pieces, so the widened overall box
                    // may have met a different piece; this skips the costlier distance test.
                    if (!b2TestOverlap(pc.aabb, box)) continue;
                    b2DistanceInput in;
                    in.proxyA.Set(&pc.shape(), 0);
                    in.proxyB = q;
                    in.transformA = r->xf;
                    in.transformB = xfB;
                    // Counts the radii of circles and rounded queries, so the distance is measured
                    // between outlines and not between centres.
                    in.useRadii = true;
                    b2SimplexCache cache;
                    // An empty cache makes Box2D start from scratch; leftover indices could belong
                    // to another shape.
                    cache.count = 0;
                    b2DistanceOutput o;
                    b2Distance(&o, &cache, &in);
                    if (o.distance > kTouch) continue;
                    r->stamp = st;
                    out.push_back(w->idOf(*r));
                    break;
                }
            }
        } cb{this, query, xfB, box, mask, st, results};
        broad.query(widened(box), mask, cb);
        // The broad phase has its own visiting order; sorting by id hides it from callers.
        std::sort(results.begin(), results.end());
    }

    // Sweeps the proxy (placed by xfB) along dir * length against one piece by conservative advancement.
    // Returns false for a miss; lambda 0 means they overlap at the start.
    static bool sweepPiece(const Piece& pc, const b2Transform& xfA, const b2DistanceProxy& q, const b2Transform& xfB,
                           b2Vec2 translation, float& lambda, b2Vec2& point, b2Vec2& normal) {
        // Measures the gap, moves the query shape forward by as much as surely cannot pass the
        // piece, and measures again until they touch. Both shapes are convex, which is what makes
        // each step unable to overshoot.
        b2DistanceInput in;
        in.proxyA.Set(&pc.shape(), 0);
        in.proxyB = q;
        in.transformA = xfA;
        in.transformB = xfB;
        in.useRadii = true;
        // Kept across the steps below, because the closest features seldom change between two
        // nearby positions.
        b2SimplexCache cache;
        cache.count = 0;
        lambda = 0;
        normal = b2Vec2(0, 0);
        for (int iter = 0; iter < 64; ++iter) {
            in.transformB.p = xfB.p + lambda * translation;
            b2DistanceOutput o;
            b2Distance(&o, &cache, &in);
            if (o.distance <= kTouch) {
                // If this happens in the first round, lambda is 0 and the normal still zero; the
                // caller supplies one.
                point = o.pointA;
                return true;
            }
            // Points from the piece towards the query shape, and so serves as the surface normal
            // if the next round finds contact.
            b2Vec2 n = o.pointB - o.pointA;
            n.Normalize();
            normal = n;
            // How much of the gap the whole translation would close along the normal. Zero or less
            // means moving alongside or away, and convex shapes then never meet.
            float approach = -b2Dot(n, translation);
            if (approach <= 1e-9f) return false;
            // With a gap of 2 and a translation of 10 straight at the piece, lambda grows by 0.2,
            // which closes the gap exactly. On a slanted approach several steps are needed.
            lambda += o.distance / approach;
            if (lambda > 1.0f) return false;
        }
        // Contact not reached within the allowed steps counts as a miss.
        return false;
    }

    void castProxy(const b2DistanceProxy& q, const b2Transform& xfB, const b2AABB& startBox, const Cast& c,
                   uint32_t mask, bool all) {
        raw.clear();
        if (!c.valid) return;
        uint32_t st = nextStamp();
        // Without a sweep the translation is zero, so sweepPiece can only report an overlap at the
        // start.
        b2Vec2 translation = c.sweep ? c.length * c.dir : b2Vec2(0, 0);
        b2AABB box = startBox;
        // Covers the box at both ends of the cast and so everything it passes between them.
        box.lowerBound = b2Min(startBox.lowerBound, startBox.lowerBound + translation);
        box.upperBound = b2Max(startBox.upperBound, startBox.upperBound + translation);
        bool startInside = owner.settings.queriesStartInColliders;
        struct Cb {
            Impl* w;
            const b2DistanceProxy& q;
            const b2Transform& xfB;
            b2Vec2 translation, dir;
            uint32_t mask, st;
            bool startInside;
            void operator()(uint64_t data) {
                auto [rp, range] = w->decode(data);
                Record& r = *rp;
                if (!w->passes(r, mask)) return;
                // Does not stop at the first piece hit, because a later one may be touched sooner.
                for (const Piece& pc : range) consider(r, pc);
            }
            void consider(Record& r, const Piece& pc) {
                ColliderId id = w->idOf(r);
                float lambda;
                b2Vec2 point, normal;
                if (!sweepPiece(pc, r.xf, q, xfB, translation, lambda, point, normal)) return;
                // Already touching at the start. The sweep has no normal for this case, so it
                // faces against the cast, as it does for rays.
                if (lambda <= 0) {
                    if (!startInside) return;
                    normal = -dir;
                }
                if (r.stamp != st) {
                    r.stamp = st;
                    r.slot = static_cast<int32_t>(w->raw.size());
                    w->raw.push_back({id, lambda, normal, point});
                } else if (lambda < w->raw[static_cast<size_t>(r.slot)].fraction) {
                    // Replaces the whole hit, since here the point belongs to the piece and is not
                    // worked out afterwards.
                    w->raw[static_cast<size_t>(r.slot)] = {id, lambda, normal, point};
                }
            }
        } cb{this, q, xfB, translation, c.dir, mask, st, startInside};
        broad.query(widened(box), mask, cb);
        if (!all && raw.size() > 1) {
            RawHit h = *std::min_element(raw.begin(), raw.end(), rawLess);
            raw.clear();
            raw.push_back(h);
        }
    }
};

// Impl refers back to this object for its settings, so the world has to stay at its address.
PhysicsWorld2D::PhysicsWorld2D() : impl_(std::make_unique<Impl>(*this)) {}
// Defined here, where Impl is a complete type that can be deleted.
PhysicsWorld2D::~PhysicsWorld2D() = default;

ColliderId PhysicsWorld2D::create(const ColliderShape2D& shape, const Pose2D& pose, int layer, Collider2D* collider,
                                  GameObject* object, int* rejectedPaths) {
    Impl& w = *impl_;
    ColliderId id;
    // The id freed last is used first. An old id kept after destroy may therefore name a new
    // collider, and valid() cannot tell the two apart.
    if (!w.freeIds.empty()) {
        id = w.freeIds.back();
        w.freeIds.pop_back();
    } else {
        id = static_cast<ColliderId>(w.records.size());
        w.records.emplace_back();
    }
    Record& r = w.rec(id);
    // Wipes whatever an earlier collider left at this index, including its flags and stamp.
    r = Record{};
    r.used = true;
    r.collider = collider;
    r.object = object;
    // Keeps the shift below within 32 bits: layer 40 becomes 31 and -1 becomes 0.
    r.layer = std::clamp(layer, 0, 31);
    r.layerBit = 1u << r.layer;
    w.setPose(r, pose);
    int rejected = w.assignShape(r, shape);
    if (rejectedPaths) *rejectedPaths = rejected;
    ++w.live;
    // Comes last because the pieces need the outline and the pose's scale, and the proxies need
    // the layer bit.
    w.rebuild(id);
    return id;
}

void PhysicsWorld2D::destroy(ColliderId id) {
    // Also makes a second destroy harmless; otherwise the id would enter the free list twice and
    // be given to two colliders.
    if (!valid(id)) return;
    Impl& w = *impl_;
    Record& r = w.rec(id);
    // Must precede the wipe, which forgets the proxy ids.
    w.removeFromTree(r);
    r = Record{};
    w.freeIds.push_back(id);
    --w.live;
}

bool PhysicsWorld2D::valid(ColliderId id) const {
    return id >= 0 && static_cast<size_t>(id) < impl_->records.size() && impl_->rec(id).used;
}

// Counts living colliders; the record table also holds the destroyed ones.
size_t PhysicsWorld2D::colliderCount() const { return impl_->live; }

void PhysicsWorld2D::reserve(size_t colliders) { impl_->records.reserve(colliders); }

// Keeps pose, layer, flags and owner. Returns the number of rejected polygon paths, or 0 for an id
// not in use.
int PhysicsWorld2D::setShape(ColliderId id, const ColliderShape2D& shape) {
    if (!valid(id)) return 0;
    int rejected = impl_->assignShape(impl_->rec(id), shape);
    impl_->rebuild(id);
    return rejected;
}

void PhysicsWorld2D::setPose(ColliderId id, const Pose2D& pose) {
    if (!valid(id)) return;
    Impl& w = *impl_;
    Record& r = w.rec(id);
    // A pose with NaN in it never equals itself, so it always goes on to the code below.
    if (r.pose == pose) return;
    // Moved only, the common case: the turn of the transform stays (compared bit for bit: -0 turns it as well).
    if (r.poseFinite && std::bit_cast<uint32_t>(pose.rotation) == std::bit_cast<uint32_t>(r.pose.rotation) &&
        pose.scale == r.pose.scale && finite(pose.position)) {
        r.pose = pose;
        r.xf.p = toB2(pose.position);
    } else {
        // The pieces contain the scale, so a new one means baking again. A pose that stops or
        // starts being finite also takes the collider out of the broad phase or back in.
        bool rebake = !(r.pose.scale == pose.scale) || !r.poseFinite || !finite(pose);
        w.setPose(r, pose);
        if (rebake) {
            w.rebuild(id);
            return;
        }
    }
    // Done even for a disabled collider, so that bounds() is right and enabling it later creates
    // proxies in the right place.
    w.computeAabbs(r);
    if (!r.inTree) return;
    if (r.perPiece) {
        for (auto& p : r.pieces) w.broad.move(p.proxy, toAabb(p.aabb));
    } else {
        w.broad.move(r.proxy, toAabb(r.aabb));
    }
}

// The layer plays no part in the geometry, so only the bits of existing proxies change. Outside
// the broad phase the record is enough: the next proxies take their bit from it.
void PhysicsWorld2D::setLayer(ColliderId id, int layer) {
    if (!valid(id)) return;
    Record& r = impl_->rec(id);
    layer = std::clamp(layer, 0, 31);
    if (layer == r.layer) return;
    r.layer = layer;
    r.layerBit = 1u << r.layer;
    if (!r.inTree) return;
    if (r.perPiece) {
        for (auto& p : r.pieces) impl_->broad.setBits(p.proxy, r.layerBit);
    } else {
        impl_->broad.setBits(r.proxy, r.layerBit);
    }
}

// Enabled and active are separate switches, and both must be on for queries to find the collider.
void PhysicsWorld2D::setEnabled(ColliderId id, bool enabled) {
    if (!valid(id) || impl_->rec(id).enabled == enabled) return;
    impl_->rec(id).enabled = enabled;
    impl_->updateMembership(id);
}

void PhysicsWorld2D::setActive(ColliderId id, bool active) {
    if (!valid(id) || impl_->rec(id).active == active) return;
    impl_->rec(id).active = active;
    impl_->updateMembership(id);
}

void PhysicsWorld2D::setTrigger(ColliderId id, bool trigger) {
    if (valid(id)) impl_->rec(id).trigger = trigger;
}

// The world only stores these pointers and hands them back in hits; it neither owns nor follows
// them.
void PhysicsWorld2D::setOwner(ColliderId id, Collider2D* collider, GameObject* object) {
    if (!valid(id)) return;
    impl_->rec(id).collider = collider;
    impl_->rec(id).object = object;
}

// This and the four getters below do not check the id, so it must be valid. The reference returned
// here does not survive a create that grows the records.
const Pose2D& PhysicsWorld2D::pose(ColliderId id) const { return impl_->rec(id).pose; }
int PhysicsWorld2D::layer(ColliderId id) const { return impl_->rec(id).layer; }
bool PhysicsWorld2D::enabled(ColliderId id) const { return impl_->rec(id).enabled; }
bool PhysicsWorld2D::active(ColliderId id) const { return impl_->rec(id).active; }
bool PhysicsWorld2D::trigger(ColliderId id) const { return impl_->rec(id).trigger; }
Collider2D* PhysicsWorld2D::collider(ColliderId id) const { return valid(id) ? impl_->rec(id).collider : nullptr; }
GameObject* PhysicsWorld2D::object(ColliderId id) const { return valid(id) ? impl_->rec(id).object : nullptr; }
int PhysicsWorld2D::pieceCount(ColliderId id) const {
    return valid(id) ? static_cast<int>(impl_->rec(id).pieces.size()) : 0;
}

Bounds2D PhysicsWorld2D::bounds(ColliderId id) const {
    if (!valid(id)) return {};
    const Record& r = impl_->rec(id);
    // Without pieces the bounds shrink to the object's position, as the stored box may be out of
    // date.
    if (r.pieces.empty()) return {r.pose.position, r.pose.position};
    return {fromB2(r.aabb.lowerBound), fromB2(r.aabb.upperBound)};
}

RaycastHit2D PhysicsWorld2D::raycast(Vector2 origin, Vector2 direction, float distance, uint32_t layerMask) {
    Impl& w = *impl_;
    Cast c = makeCast(direction, distance, settings.queriesStartInColliders);
    w.castRay(toB2(origin), c, layerMask, false);
    // The single-answer cast leaves at most one hit in the buffer, so there is nothing to sort.
    if (w.raw.empty()) return {};
    return w.makeHit(w.raw.front(), c, true, toB2(origin));
}

int PhysicsWorld2D::raycastAll(Vector2 origin, Vector2 direction, float distance, uint32_t layerMask,
                               std::vector<RaycastHit2D>& results) {
    Impl& w = *impl_;
    Cast c = makeCast(direction, distance, settings.queriesStartInColliders);
    w.castRay(toB2(origin), c, layerMask, true);
    w.emitHits(c, results, true, toB2(origin));
    return static_cast<int>(results.size());
}

RayHeading2D RayHeading2D::of(Vector2 direction) {
    RayHeading2D h;
    h.direction = direction;
    // As makeCast turns it unit, bit for bit.
    float len = direction.magnitude();
    h.sweeps = std::isfinite(len) && len > kMinDirection;
    // Otherwise the unit stays zero, and raycastAll falls back to the direction as given.
    if (h.sweeps) h.unit = {direction.x / len, direction.y / len};
    return h;
}

int PhysicsWorld2D::raycastAll(Vector2 origin, const RayHeading2D& heading, float distance, uint32_t layerMask,
                               std::vector<RaycastHit2D>& results) {
    // A sweep, the case of every bullet step; the rest as along the direction.
    if (!heading.sweeps || !(distance > kMinDistance)) return raycastAll(origin, heading.direction, distance, layerMask, results);
    Impl& w = *impl_;
    Cast c;
    // Builds by hand what makeCast would return for a sweep, with the same cap on the length.
    c.valid = c.sweep = true;
    c.dir = toB2(heading.unit);
    c.length = std::min(distance, kMaxCastDistance);
    w.castRay(toB2(origin), c, layerMask, true);
    results.clear();
    if (!w.raw.empty()) w.emitHits(c, results, true, toB2(origin));
    return static_cast<int>(results.size());
}

RaycastHit2D PhysicsWorld2D::linecast(Vector2 start, Vector2 end, uint32_t layerMask) {
    // The line from (1, 1) to (4, 5) becomes direction (3, 4) and length 5, so fraction 0.5 is its
    // middle. With equal ends only colliders that hold the point can be found.
    Vector2 d = end - start;
    return raycast(start, d, d.magnitude(), layerMask);
}

int PhysicsWorld2D::linecastAll(Vector2 start, Vector2 end, uint32_t layerMask, std::vector<RaycastHit2D>& results) {
    Vector2 d = end - start;
    return raycastAll(start, d, d.magnitude(), layerMask, results);
}

int PhysicsWorld2D::overlapPointAll(Vector2 point, uint32_t layerMask, std::vector<ColliderId>& results) {
    Impl& w = *impl_;
    results.clear();
    if (!usable(point)) return 0;
    // collectContaining appends, so hits of the previous query have to go first.
    w.raw.clear();
    w.collectContaining(toB2(point), layerMask, b2Vec2(0, 0));
    for (const auto& h : w.raw) results.push_back(h.id);
    std::sort(results.begin(), results.end());
    return static_cast<int>(results.size());
}

int PhysicsWorld2D::overlapCircleAll(Vector2 point, float radius, uint32_t layerMask,
                                     std::vector<ColliderId>& results) {
    results.clear();
    if (!usable(point) || !std::isfinite(radius)) return 0;
    // A negative radius counts as its positive size, and the cap keeps the box below within
    // sensible numbers.
    radius = std::min(std::fabs(radius), kMaxCoordinate);
    b2Vec2 v(0, 0);
    b2DistanceProxy q;
    // A circle is a single point with a radius. The proxy keeps a pointer to v, which must live
    // until the query is done.
    q.Set(&v, 1, radius);
    b2Transform xf(toB2(point), b2Rot(0));
    b2AABB box;
    box.lowerBound = toB2(point) - b2Vec2(radius, radius);
    box.upperBound = toB2(point) + b2Vec2(radius, radius);
    impl_->overlapProxy(q, xf, box, layerMask, results);
    return static_cast<int>(results.size());
}

namespace {

// A turned box as a query shape with its bounds. The proxy points at the vertices inside this same
// object, so it must be used in place and not copied. When ok is false nothing else may be used.
struct BoxProxy {
    b2Vec2 verts[4];
    b2DistanceProxy proxy;
    b2Transform xf;
    b2AABB aabb{};
    bool ok = false;
    BoxProxy(Vector2 center, Vector2 size, float angle) {
        float hx = std::fabs(size.x) * 0.5f, hy = std::fabs(size.y) * 0.5f;
        if (!usable(center) || !std::isfinite(hx) || !std::isfinite(hy) || !std::isfinite(angle)) return;
        if (hx > kMaxCoordinate || hy > kMaxCoordinate) return;
        verts[0] = b2Vec2(-hx, -hy);
        verts[1] = b2Vec2(hx, -hy);
        verts[2] = b2Vec2(hx, hy);
        verts[3] = b2Vec2(-hx, hy);
        proxy.Set(verts, 4, 0);
        xf.Set(toB2(center), angle * (b2_pi / 180.0f));
        // Starts from a real corner, so the bounds do not take in the world's origin by accident.
        // A 2 by 2 box turned 45 degrees reaches about 1.414 to each side.
        aabb.lowerBound = aabb.upperBound = b2Mul(xf, verts[0]);
        for (auto& v : verts) {
            b2Vec2 p = b2Mul(xf, v);
            aabb.lowerBound = b2Min(aabb.lowerBound, p);
            aabb.upperBound = b2Max(aabb.upperBound, p);
        }
        ok = true;
    }
};

}  // namespace

int PhysicsWorld2D::overlapBoxAll(Vector2 point, Vector2 size, float angle, uint32_t layerMask,
                                  std::vector<ColliderId>& results) {
    results.clear();
    BoxProxy b(point, size, angle);
    if (!b.ok) return 0;
    impl_->overlapProxy(b.proxy, b.xf, b.aabb, layerMask, results);
    return static_cast<int>(results.size());
}

int PhysicsWorld2D::overlapCapsuleAll(Vector2 point, Vector2 size, CapsuleDirection2D direction, float angle,
                                      uint32_t layerMask, std::vector<ColliderId>& results) {
    results.clear();
    if (!usable(point) || !usable(size) || !std::isfinite(angle)) return 0;
    float w = std::fabs(size.x), h = std::fabs(size.y);
    bool vertical = direction == CapsuleDirection2D::Vertical;
    float radius = (vertical ? w : h) * 0.5f;
    // The same split into radius and straight part as for capsule colliders in bake, but kept as
    // one rounded segment instead of three pieces.
    float half = std::max(0.0f, ((vertical ? h : w) - 2 * radius) * 0.5f);
    b2Vec2 verts[2] = {vertical ? b2Vec2(0, -half) : b2Vec2(-half, 0), vertical ? b2Vec2(0, half) : b2Vec2(half, 0)};
    b2DistanceProxy q;
    // Without a straight part both ends coincide, so one point is passed and the query is a
    // circle.
    q.Set(verts, half > 0 ? 2 : 1, radius);
    b2Transform xf(toB2(point), b2Rot(angle * (b2_pi / 180.0f)));
    b2Vec2 a = b2Mul(xf, verts[0]), b = b2Mul(xf, verts[1]);
    b2AABB box;
    // The bounds of the two turned end points, grown by the radius on each side.
    box.lowerBound = b2Min(a, b) - b2Vec2(radius, radius);
    box.upperBound = b2Max(a, b) + b2Vec2(radius, radius);
    impl_->overlapProxy(q, xf, box, layerMask, results);
    return static_cast<int>(results.size());
}

RaycastHit2D PhysicsWorld2D::boxCast(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance,
                                     uint32_t layerMask) {
    BoxProxy b(origin, size, angle);
    // An unusable box gives the empty hit, which is false in a condition.
    if (!b.ok) return {};
    Impl& w = *impl_;
    Cast c = makeCast(direction, distance, settings.queriesStartInColliders);
    w.castProxy(b.proxy, b.xf, b.aabb, c, layerMask, false);
    if (w.raw.empty()) return {};
    return w.makeHit(w.raw.front(), c, false, toB2(origin));
}

int PhysicsWorld2D::boxCastAll(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance,
                               uint32_t layerMask, std::vector<RaycastHit2D>& results) {
    // Comes before the check on the box, so that early return also leaves an empty list.
    results.clear();
    BoxProxy b(origin, size, angle);
    if (!b.ok) return 0;
    Impl& w = *impl_;
    Cast c = makeCast(direction, distance, settings.queriesStartInColliders);
    w.castProxy(b.proxy, b.xf, b.aabb, c, layerMask, true);
    w.emitHits(c, results, false, toB2(origin));
    return static_cast<int>(results.size());
}

// Asks one collider directly, without the broad phase: layer, trigger, enabled and active state
// play no part.
bool PhysicsWorld2D::overlapPoint(ColliderId id, Vector2 point) const {
    if (!valid(id) || !finite(point)) return false;
    const Record& r = impl_->rec(id);
    for (const auto& p : r.pieces)
        if (p.shape().TestPoint(r.xf, toB2(point))) return true;
    return false;
}

// Gives the point itself for an unknown id or a point inside the collider, and the object's
// position if there are no pieces or the point is not finite.
Vector2 PhysicsWorld2D::closestPoint(ColliderId id, Vector2 point) const {
    if (!valid(id)) return point;
    const Record& r = impl_->rec(id);
    if (r.pieces.empty() || !finite(point)) return r.pose.position;
    if (overlapPoint(id, point)) return point;
    b2Vec2 v(0, 0);
    b2DistanceInput in;
    in.proxyB.Set(&v, 1, 0);
    in.transformA = r.xf;
    in.transformB = b2Transform(toB2(point), b2Rot(0));
    // Makes pointA lie on a circle's outline instead of at its centre.
    in.useRadii = true;
    float best = FLT_MAX;
    b2Vec2 bestPoint = toB2(point);
    for (const auto& p : r.pieces) {
        in.proxyA.Set(&p.shape(), 0);
        // New for each piece, because cached vertex indices mean nothing on the next shape.
        b2SimplexCache cache;
        cache.count = 0;
        b2DistanceOutput o;
        b2Distance(&o, &cache, &in);
        if (o.distance < best) {
            best = o.distance;
            bestPoint = o.pointA;
        }
    }
    return fromB2(bestPoint);
}

}  // namespace bw
