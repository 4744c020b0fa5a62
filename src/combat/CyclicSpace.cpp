/*
 * Holds the arena's two edge markers and snapshots their positions into a Seam, which does the
 * wrapping arithmetic.
 */
#include "combat/CyclicSpace.hpp"

#include "platform/engine/App.hpp"

namespace bw {

void CyclicSpace::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, mapEdgeLeft, mapEdgeRight);
}

void CyclicSpace::Awake() {
    bindInstance(app(), *this, this);
    if (!hasEdges()) Log::Error("CyclicSpace '{}': both edge markers are needed; nothing will wrap", gameObject().name);
    else if (leftX() >= rightX()) Log::Error("CyclicSpace '{}': the left edge must lie left of the right edge", gameObject().name);
}

void CyclicSpace::OnDestroy() {
    unbindInstance(app(), this);
}

CyclicSpace::Seam CyclicSpace::seam() const {
    // Missing, equal or crossed edges leave the seam off, and wrap then returns x unchanged.
    Seam s;
    if (!hasEdges()) return s;
    s.left = leftX();
    s.right = rightX();
    s.on = s.left < s.right;
    return s;
}

}  // namespace bw
