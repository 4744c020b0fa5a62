/*
 * Turns one closed outline into convex pieces with a bounded number of corners. Decompose cleans
 * the points, orders them counter-clockwise, refuses outlines that touch or cross themselves,
 * clips ears into triangles, joins these back into larger convex pieces and cuts up those with too
 * many corners. Between cleaning and output, pieces are lists of indices into one point list, so
 * shared edges are found by comparing integers. Results are appended in the last loop, after the
 * last point of failure.
 */
#include "platform/physics2d/PolygonDecomposition.hpp"

#include <algorithm>
#include <cmath>

namespace bw {
namespace {

struct P {
    double x, y;
};

// Twice the signed area of triangle o-a-b, positive when b lies left of the line from o to a:
// (0,0), (1,0), (0,1) gives 1.
double cross(P o, P a, P b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
double dist2(P a, P b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// Points closer than this are one point; shorter edges would give no usable normal.
constexpr double kWeld = 1e-4;

// a-b-c bends left (strictly, relative to the edge lengths).
bool turnsLeft(P a, P b, P c) {
    // The cross product is both edge lengths times the sine of the turn, so scaling the limit by
    // the lengths makes this a test of angle, whatever the outline's size.
    double c2 = cross(a, b, c);
    return c2 > 1e-9 * std::sqrt(dist2(a, b) * dist2(b, c));
}
// Also true for a spike that doubles back on itself and when two of the points coincide, since the
// cross product is 0 there too.
bool straight(P a, P b, P c) {
    double c2 = cross(a, b, c);
    return std::fabs(c2) <= 1e-9 * std::sqrt(dist2(a, b) * dist2(b, c));
}

bool segmentsCross(P a, P b, P c, P d) {
    auto orient = [](P o, P p, P q) {
        double v = cross(o, p, q);
        return (v > 0) - (v < 0);
    };
    auto onSeg = [](P o, P p, P q) {  // q on segment o-p, given collinear
        return std::min(o.x, p.x) <= q.x && q.x <= std::max(o.x, p.x) && std::min(o.y, p.y) <= q.y &&
               q.y <= std::max(o.y, p.y);
    };
    int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    // A sign of 0 differs from 1 and -1, so an end resting inside the other segment is caught
    // here. Collinear segments have four zeros and need the overlap tests below.
    if (o1 != o2 && o3 != o4) return true;
    if (o1 == 0 && onSeg(a, b, c)) return true;
    if (o2 == 0 && onSeg(a, b, d)) return true;
    if (o3 == 0 && onSeg(c, d, a)) return true;
    if (o4 == 0 && onSeg(c, d, b)) return true;
    return false;
}

bool isSimple(const std::vector<P>& p) {
    size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        P a = p[i], b = p[(i + 1) % n];
        for (size_t j = i + 1; j < n; ++j) {
            // Neighbouring edges share a point by construction.
            if (j == i + 1 || (i == 0 && j == n - 1)) continue;
            if (segmentsCross(a, b, p[j], p[(j + 1) % n])) return false;
        }
    }
    return true;
}

bool inTriangle(P q, P a, P b, P c) {  // a, b, c counter-clockwise; boundary counts as inside
    return cross(a, b, q) >= 0 && cross(b, c, q) >= 0 && cross(c, a, q) >= 0;
}

std::vector<P> clean(std::span<const Vector2> path, bool& ok) {
    ok = true;
    std::vector<P> p;
    p.reserve(path.size());
    for (Vector2 v : path) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
            ok = false;
            return {};
        }
        P q{v.x, v.y};
        // Compared with the last point kept, not the last one read, so a run of tiny steps
        // collapses until it has moved farther than kWeld.
        if (p.empty() || dist2(p.back(), q) > kWeld * kWeld) p.push_back(q);
    }
    while (p.size() > 1 && dist2(p.front(), p.back()) <= kWeld * kWeld) p.pop_back();
    // Drop points that lie on the straight line through their neighbours (spikes included).
    bool changed = true;
    // Removing a point gives its neighbours new neighbours, which may now be straight, so passes
    // repeat until one removes nothing.
    while (changed && p.size() >= 3) {
        changed = false;
        for (size_t i = 0; i < p.size() && p.size() >= 3; ++i) {
            size_t n = p.size();
            P a = p[(i + n - 1) % n], b = p[i], c = p[(i + 1) % n];
            if (straight(a, b, c) || dist2(a, c) <= kWeld * kWeld) {
                p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
                // At i = 0 this wraps round the unsigned range and the loop's ++i brings it back
                // to 0, so the point that moved into this slot is tested next.
                --i;
            }
        }
    }
    return p;
}

// Looks at the turns alone. A five-pointed star drawn in one stroke also turns left throughout, so
// the outline must have passed isSimple first.
bool convexLoop(const std::vector<P>& pts, const std::vector<int>& loop) {
    size_t n = loop.size();
    for (size_t i = 0; i < n; ++i) {
        P a = pts[loop[(i + n - 1) % n]], b = pts[loop[i]], c = pts[loop[(i + 1) % n]];
        if (!turnsLeft(a, b, c) && !straight(a, b, c)) return false;
    }
    return true;
}

void dropStraight(const std::vector<P>& pts, std::vector<int>& loop) {
    for (size_t i = 0; i < loop.size() && loop.size() > 3;) {
        size_t n = loop.size();
        if (straight(pts[loop[(i + n - 1) % n]], pts[loop[i]], pts[loop[(i + 1) % n]]))
            loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// Joins two counter-clockwise loops across their shared edge, if they have one.
bool joinAcross(const std::vector<int>& a, const std::vector<int>& b, std::vector<int>& out) {
    size_t na = a.size(), nb = b.size();
    for (size_t i = 0; i < na; ++i) {
        int u = a[i], v = a[(i + 1) % na];
        for (size_t j = 0; j < nb; ++j) {
            // Counter-clockwise neighbours walk their shared edge in opposite directions. {0,1,2}
            // and {2,3,0} share 2-0 and join to 0,1,2,3; the size is na + nb - 2.
            if (b[j] != v || b[(j + 1) % nb] != u) continue;
            out.clear();
            // a from v round to u, then b strictly between u and v.
            for (size_t k = 0; k < na; ++k) out.push_back(a[(i + 1 + k) % na]);
            for (size_t k = 2; k < nb; ++k) out.push_back(b[(j + k) % nb]);
            return true;
        }
    }
    return false;
}

}  // namespace

float PolygonDecomposition::SignedArea2(std::span<const Vector2> path) {
    double a = 0;
    for (size_t i = 0, n = path.size(); i < n; ++i) {
        Vector2 p = path[i], q = path[(i + 1) % n];
        a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return static_cast<float>(a);
}

bool PolygonDecomposition::Decompose(std::span<const Vector2> path, std::vector<std::vector<Vector2>>& out,
                                     int maxVertices) {
    // With less than 3, end would equal start in the fan loop below and that loop would not
    // finish.
    maxVertices = std::max(maxVertices, 3);
    bool ok = false;
    std::vector<P> p = clean(path, ok);
    if (!ok || p.size() < 3) return false;

    double area2 = 0;
    for (size_t i = 0, n = p.size(); i < n; ++i) area2 += p[i].x * p[(i + 1) % n].y - p[(i + 1) % n].x * p[i].y;
    if (std::fabs(area2) < 1e-8) return false;
    // The turn and triangle tests below take left as convex, which holds for counter-clockwise
    // order.
    if (area2 < 0) std::reverse(p.begin(), p.end());
    if (!isSimple(p)) return false;

    const int n = static_cast<int>(p.size());
    std::vector<std::vector<int>> pieces;
    std::vector<int> all(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) all[static_cast<size_t>(i)] = i;

    if (convexLoop(p, all)) {
        pieces.push_back(all);
    } else {
        // Ear clipping, then merging neighbouring pieces while they stay convex.
        std::vector<int> ring = all;
        // Each clip removes one corner, so n corners end as n - 2 triangles: an L with 6 corners
        // gives 4.
        while (ring.size() > 3) {
            size_t m = ring.size();
            bool clipped = false;
            for (size_t k = 0; k < m; ++k) {
                int i0 = ring[(k + m - 1) % m], i1 = ring[k], i2 = ring[(k + 1) % m];
                if (!turnsLeft(p[i0], p[i1], p[i2])) continue;
                bool ear = true;
                for (int j : ring) {
                    if (j == i0 || j == i1 || j == i2) continue;
                    // A corner on the triangle's boundary blocks the ear too, which keeps the cut
                    // from i0 to i2 from running through another corner.
                    if (inTriangle(p[j], p[i0], p[i1], p[i2])) {
                        ear = false;
                        break;
                    }
                }
                if (!ear) continue;
                pieces.push_back({i0, i1, i2});
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(k));
                clipped = true;
                break;
            }
            if (!clipped) return false;
        }
        if (!turnsLeft(p[ring[0]], p[ring[1]], p[ring[2]])) return false;
        pieces.push_back(ring);
    }

    std::vector<int> joined;
    bool merged = true;
    while (merged) {
        merged = false;
        // A join erases a piece, so both loops stop and the search starts over. The piece count
        // falls by one each time, which bounds the work.
        for (size_t a = 0; a < pieces.size() && !merged; ++a) {
            for (size_t b = a + 1; b < pieces.size() && !merged; ++b) {
                if (!joinAcross(pieces[a], pieces[b], joined)) continue;
                if (!convexLoop(p, joined)) continue;
                // Dropped before counting, or straight corners left by the join would use up the
                // limit.
                dropStraight(p, joined);
                if (static_cast<int>(joined.size()) > maxVertices) continue;
                pieces[a] = joined;
                pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(b));
                merged = true;
            }
        }
    }

    // A convex outline with too many corners: cut it into fans of at most maxVertices.
    std::vector<std::vector<int>> fitted;
    for (auto& piece : pieces) {
        dropStraight(p, piece);
        size_t cnt = piece.size();
        if (static_cast<int>(cnt) <= maxVertices) {
            fitted.push_back(piece);
            continue;
        }
        size_t start = 1;
        while (start + 1 < cnt) {
            // Fans share corner 0 and overlap in one edge. Ten corners with a limit of 8 give
            // 0,1..7 and then 0,7,8,9.
            size_t end = std::min(cnt - 1, start + static_cast<size_t>(maxVertices) - 2);
            std::vector<int> fan{piece[0]};
            for (size_t k = start; k <= end; ++k) fan.push_back(piece[k]);
            fitted.push_back(std::move(fan));
            start = end;
        }
    }

    for (auto& piece : fitted) {
        std::vector<Vector2> poly;
        poly.reserve(piece.size());
        // Corners are input points, never new ones, so pieces that share a corner get identical
        // coordinates.
        for (int i : piece) poly.push_back({static_cast<float>(p[i].x), static_cast<float>(p[i].y)});
        out.push_back(std::move(poly));
    }
    return true;
}

}  // namespace bw
