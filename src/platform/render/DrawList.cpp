/*
 * Collects one frame's shapes into shared vertex and index arrays plus a command list that fixes
 * the drawing order. Each triangle shape appends its vertices and indices between beginGeometry
 * and endGeometry, and neighbouring shapes merge into one command. A text run or a large upright
 * rectangle adds a command of its own, which ends the current batch so that later shapes are drawn
 * over it. Call clear before building the next frame.
 */
#include "platform/render/DrawList.hpp"

#include <cmath>

namespace bw {

Rgba8 Rgba8::from(const Color& c) {
    // Clamping comes first so the result fits a byte; lround then rounds to nearest, so 0.5 gives
    // 127.5 and becomes 128.
    auto u = [](float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); };
    return {u(c.r), u(c.g), u(c.b), u(c.a)};
}

void DrawList::clear() {
    vertices_.clear();
    indices_.clear();
    commands_.clear();
    // The text slots stay allocated and only the count returns to 0, so entries in texts_ from
    // textCount_ onward are stale.
    textCount_ = 0;
}

uint32_t DrawList::beginGeometry() {
    // A new command starts only after text, a whole rectangle or an empty list; otherwise the last
    // geometry command is extended.
    if (commands_.empty() || commands_.back().kind != Kind::Geometry)
        commands_.push_back({Kind::Geometry, static_cast<uint32_t>(indices_.size()), 0});
    return static_cast<uint32_t>(indices_.size());
}

// The count is recomputed from the command's first index, so it covers all shapes merged so far.
// beginGeometry must have run before, or the last command could be of another kind.
void DrawList::endGeometry() { commands_.back().count = static_cast<uint32_t>(indices_.size()) - commands_.back().first; }

int DrawList::vertex(Vector2 p, Rgba8 c) {
    vertices_.push_back({p, c});
    return static_cast<int>(vertices_.size()) - 1;
}

void DrawList::triangle(Vector2 a, Vector2 b, Vector2 c, Rgba8 color) {
    if (color.a == 0) return;
    beginGeometry();
    indices_.push_back(vertex(a, color));
    indices_.push_back(vertex(b, color));
    indices_.push_back(vertex(c, color));
    endGeometry();
}

void DrawList::convex(std::span<const Vector2> pts, Rgba8 color) {
    if (pts.size() < 3 || color.a == 0) return;
    if (pts.size() == 4) {
        auto same = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
        // The two halves cover outlines whose first edge is horizontal or vertical, with a
        // tolerance of 0.01 pixel. In both, points 0 and 2 are opposite corners, which is all the
        // bounds below need.
        bool upright = (same(pts[0].y, pts[1].y) && same(pts[1].x, pts[2].x) && same(pts[2].y, pts[3].y) &&
                        same(pts[3].x, pts[0].x)) ||
                       (same(pts[0].x, pts[1].x) && same(pts[1].y, pts[2].y) && same(pts[2].x, pts[3].x) &&
                        same(pts[3].y, pts[0].y));
        Vector2 mn{std::min(pts[0].x, pts[2].x), std::min(pts[0].y, pts[2].y)};
        Vector2 mx{std::max(pts[0].x, pts[2].x), std::max(pts[0].y, pts[2].y)};
        if (upright && (mx.x - mn.x) * (mx.y - mn.y) >= kLargeRectArea) {
            // Only two corner vertices are stored and no indices, so triangleCount doesn't include
            // this shape. A 64 by 64 square has an area of exactly 4096 and takes this path.
            commands_.push_back({Kind::Rect, static_cast<uint32_t>(vertices_.size()), 2});
            vertex(mn, color);
            vertex(mx, color);
            return;
        }
    }
    beginGeometry();
    int first = vertex(pts[0], color);
    for (size_t i = 1; i < pts.size(); ++i) vertex(pts[i], color);
    // The triangles all share the first point, so n points give n - 2 of them: five points make 3.
    for (int i = 1; i + 1 < static_cast<int>(pts.size()); ++i) {
        indices_.push_back(first);
        indices_.push_back(first + i);
        indices_.push_back(first + i + 1);
    }
    endGeometry();
}

void DrawList::rect(Vector2 mn, Vector2 mx, Rgba8 color) {
    const Vector2 pts[4] = {mn, {mx.x, mn.y}, mx, {mn.x, mx.y}};
    convex(pts, color);
}

void DrawList::ellipse(Vector2 c, Vector2 r, float rot, Rgba8 color, int segments) {
    if (color.a == 0 || segments < 3) return;
    beginGeometry();
    float cr = std::cos(rot), sr = std::sin(rot);
    int centre = vertex(c, color);
    // The rim's last vertex repeats its first, so the index loop needs no wrap-around: 20 segments
    // give 22 vertices with the centre, and 20 triangles.
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * Mathf::PI * static_cast<float>(i) / static_cast<float>(segments);
        Vector2 local{std::cos(a) * r.x, std::sin(a) * r.y};
        vertex({c.x + local.x * cr - local.y * sr, c.y + local.x * sr + local.y * cr}, color);
    }
    for (int i = 0; i < segments; ++i) {
        indices_.push_back(centre);
        indices_.push_back(centre + 1 + i);
        indices_.push_back(centre + 2 + i);
    }
    endGeometry();
}

void DrawList::ring(Vector2 c, float radius, float width, Rgba8 color, int segments) {
    if (color.a == 0 || segments < 3 || width <= 0) return;
    beginGeometry();
    // A width larger than the radius closes the hole and gives a full disc.
    float inner = std::max(0.0f, radius - width);
    int first = static_cast<int>(vertices_.size());
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * Mathf::PI * static_cast<float>(i) / static_cast<float>(segments);
        Vector2 d{std::cos(a), std::sin(a)};
        vertex(c + d * radius, color);
        vertex(c + d * inner, color);
    }
    for (int i = 0; i < segments; ++i) {
        // Vertices alternate outer and inner, so o and o + 1 are one spoke and o + 2 and o + 3 the
        // next; two triangles fill the gap between them.
        int o = first + 2 * i;
        indices_.insert(indices_.end(), {o, o + 1, o + 2, o + 1, o + 3, o + 2});
    }
    endGeometry();
}

void DrawList::pie(Vector2 c, float radius, float fraction, Rgba8 color, int segments) {
    fraction = Mathf::Clamp01(fraction);
    // The segment count shrinks with the fraction to keep the edge equally smooth: 32 segments at
    // 0.25 become 8.
    int n = std::max(1, static_cast<int>(std::ceil(static_cast<float>(segments) * fraction)));
    if (color.a == 0 || fraction <= 0) return;
    beginGeometry();
    int centre = vertex(c, color);
    for (int i = 0; i <= n; ++i) {
        float a = 2 * Mathf::PI * fraction * static_cast<float>(i) / static_cast<float>(n);
        // With y growing downward, (sin, -cos) starts at the top and moves to the right first,
        // which is clockwise on screen.
        vertex({c.x + std::sin(a) * radius, c.y - std::cos(a) * radius}, color);
    }
    for (int i = 0; i < n; ++i) {
        indices_.push_back(centre);
        indices_.push_back(centre + 1 + i);
        indices_.push_back(centre + 2 + i);
    }
    endGeometry();
}

void DrawList::line(Vector2 a, Vector2 b, float width, Rgba8 color) {
    Vector2 d = (b - a).normalized();
    // Two equal end points have no direction to widen, so nothing is drawn.
    if (d.sqrMagnitude() == 0) return;
    // Half the width along the normal: from (0, 0) to (10, 0) with width 4 this is (0, 2), and the
    // quad spans y from -2 to 2.
    Vector2 n{-d.y * width * 0.5f, d.x * width * 0.5f};
    const Vector2 pts[4] = {a + n, b + n, b - n, a - n};
    convex(pts, color);
}

void DrawList::text(std::string_view s, Vector2 position, float pixelSize, Rgba8 color, TextAlign align) {
    if (s.empty() || color.a == 0 || pixelSize < 1) return;
    // A slot is added only when all are in use; assigning to an old one can reuse its string's
    // memory.
    if (textCount_ == texts_.size()) texts_.emplace_back();
    Text& t = texts_[textCount_];
    t.text.assign(s);
    t.position = position;
    t.pixelSize = pixelSize;
    t.color = color;
    t.align = align;
    commands_.push_back({Kind::Text, static_cast<uint32_t>(textCount_), 1});
    ++textCount_;
}

}  // namespace bw
