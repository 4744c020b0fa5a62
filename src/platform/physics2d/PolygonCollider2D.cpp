/*
 * Keeps a collider's outlines and hands the non-empty ones to the base class when it asks for the
 * shape; edits to the list call shapeChanged so that the new outlines are picked up.
 */
#include "platform/physics2d/PolygonCollider2D.hpp"

#include <algorithm>
#include <string>

#include "platform/engine/FieldReader.hpp"

namespace bw {

PolygonCollider2D::PolygonCollider2D() : paths_(1) {}

void PolygonCollider2D::setPathCount(int count) {
    paths_.resize(static_cast<size_t>(std::max(count, 0)));
    shapeChanged();
}

// The reference points into paths_, so adding or dropping paths can invalidate it.
const std::vector<Vector2>& PolygonCollider2D::GetPath(int index) const {
    static const std::vector<Vector2> kNone;
    if (index < 0 || index >= pathCount()) return kNone;
    return paths_[static_cast<size_t>(index)];
}

void PolygonCollider2D::SetPath(int index, std::vector<Vector2> points) {
    if (index < 0) return;
    if (index >= pathCount()) paths_.resize(static_cast<size_t>(index) + 1);
    paths_[static_cast<size_t>(index)] = std::move(points);
    shapeChanged();
}

void PolygonCollider2D::describe(ColliderShape2D& shape) const {
    shape = ColliderShape2D::Polygon({}, offset());
    for (const auto& p : paths_)
        if (!p.empty()) shape.paths.push_back(p);
}

void PolygonCollider2D::readShapeFields(const FieldReader& f) {
    std::vector<Vector2> pts;
    if (f.read("points", pts)) SetPath(0, std::move(pts));
    // Stops at the first missing key: path0 and path2 without path1 load just path0. A path0
    // replaces the outline read from "points".
    for (int i = 0;; ++i) {
        std::string key = "path" + std::to_string(i);
        if (!f.has(key)) break;
        std::vector<Vector2> path;
        if (f.read(key, path)) SetPath(i, std::move(path));
    }
}

}  // namespace bw
