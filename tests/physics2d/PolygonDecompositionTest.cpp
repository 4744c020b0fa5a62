/*
 * Checks polygon decomposition from the outside, by the properties of its output instead of fixed
 * piece lists. Seeded random outlines are decomposed, then the pieces are tested for shape, total
 * area and point coverage against the source outline. Two separate point tests supply the coverage
 * answer, so neither relies on the decomposition itself. A second test feeds outlines that must
 * fail and one that must be simplified.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/engine/Random.hpp"
#include "platform/physics2d/PolygonDecomposition.hpp"

namespace bw {
namespace {

bool insideOutline(const std::vector<Vector2>& poly, Vector2 p) {  // even-odd rule
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        Vector2 a = poly[i], b = poly[j];
        // The first condition is false for a horizontal edge, so the division never sees b.y equal
        // to a.y.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Needs counter-clockwise order: a negative cross product puts p to the right of an edge, hence
// outside. Points on an edge count as inside.
bool insideConvex(const std::vector<Vector2>& poly, Vector2 p) {
    for (size_t i = 0; i < poly.size(); ++i) {
        Vector2 a = poly[i], b = poly[(i + 1) % poly.size()];
        if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < 0) return false;
    }
    return true;
}

// Star-shaped outlines with random radii are concave almost everywhere.
std::vector<Vector2> randomStar(Random& rng, int n, bool clockwise) {
    std::vector<Vector2> pts;
    for (int i = 0; i < n; ++i) {
        float a = 2 * Mathf::PI * static_cast<float>(i) / static_cast<float>(n);
        float r = rng.Range(0.4f, 3.0f);
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    // Angles grow with i, so the points start out counter-clockwise; reversing them exercises the
    // other winding.
    if (clockwise) std::reverse(pts.begin(), pts.end());
    return pts;
}

TEST(PolygonDecomposition, PiecesAreConvexSmallAndCoverExactlyTheOutline) {
    Random rng(1234);
    for (int round = 0; round < 60; ++round) {
        int n = 3 + round % 40;
        std::vector<Vector2> outline = randomStar(rng, n, round % 3 == 0);
        std::vector<std::vector<Vector2>> pieces;
        ASSERT_TRUE(PolygonDecomposition::Decompose(outline, pieces)) << "round " << round;

        float area = 0;
        for (const auto& piece : pieces) {
            ASSERT_GE(piece.size(), 3u);
            ASSERT_LE(piece.size(), static_cast<size_t>(PolygonDecomposition::kMaxVertices));
            for (size_t i = 0; i < piece.size(); ++i) {  // strictly convex, counter-clockwise
                Vector2 a = piece[i], b = piece[(i + 1) % piece.size()], c = piece[(i + 2) % piece.size()];
                EXPECT_GT((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x), 0) << "round " << round;
            }
            area += PolygonDecomposition::SignedArea2(piece) * 0.5f;
        }
        // A clockwise outline has negative signed area, hence fabs. Piece areas are summed with
        // their sign.
        EXPECT_NEAR(area, std::fabs(PolygonDecomposition::SignedArea2(outline)) * 0.5f, 1e-3f) << "round " << round;

        // Pieces do not overlap (areas add up) and together cover the outline: sample a grid.
        for (float x = -3.05f; x < 3.1f; x += 0.2f) {
            for (float y = -3.05f; y < 3.1f; y += 0.2f) {
                bool covered = false;
                for (const auto& piece : pieces) covered = covered || insideConvex(piece, {x, y});
                EXPECT_EQ(covered, insideOutline(outline, {x, y})) << "round " << round << " at " << x << "," << y;
            }
        }
    }
}

TEST(PolygonDecomposition, RejectsOutlinesWithoutAreaOrCrossingThemselves) {
    const float nan = std::nanf("");
    // The bow tie's signed area cancels to zero, but the five-point outline still has area 6, so
    // an area check alone would not reject it.
    const std::vector<std::vector<Vector2>> bad = {
        {},
        {{0, 0}, {1, 1}},
        {{0, 0}, {1, 1}, {2, 2}, {3, 3}},              // a line
        {{0, 0}, {1, 0}, {1, 0}, {0, 0}},              // repeated points, no area
        {{0, 0}, {2, 2}, {2, 0}, {0, 2}},              // bow tie
        {{0, 0}, {4, 0}, {4, 4}, {2, -1}, {0, 4}},     // an edge crosses the base
        {{0, 0}, {1, 0}, {nan, 1}},
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        std::vector<std::vector<Vector2>> pieces;
        EXPECT_FALSE(PolygonDecomposition::Decompose(bad[i], pieces)) << "case " << i;
        EXPECT_TRUE(pieces.empty()) << "case " << i;
    }
    // Straight-through points and a closing repeat are cleaned away: a square stays one piece of four.
    std::vector<std::vector<Vector2>> pieces;
    // Of the eight points, (1,0) and (0,1) lie on straight sides, and (2,2) and (0,0) are
    // repeated, leaving four corners.
    ASSERT_TRUE(PolygonDecomposition::Decompose(
        std::vector<Vector2>{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {2, 2}, {0, 2}, {0, 1}, {0, 0}}, pieces));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].size(), 4u);
}

}  // namespace
}  // namespace bw
