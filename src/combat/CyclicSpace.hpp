#pragma once
#include "platform/engine/Component.hpp"
#include "platform/engine/SceneSingleton.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Object.hpp"

namespace bw {

// The arena's wrap-around: two markers at its side edges. Whatever passes one edge comes back in at the
// other. One per arena.
class CyclicSpace : public Component, public SceneSingleton<CyclicSpace> {
public:
    static CyclicSpace* Instance() { return inst(); }  // the current App's, or nullptr outside an arena

    Ref<GameObject> mapEdgeLeft;
    Ref<GameObject> mapEdgeRight;

    bool hasEdges() const { return mapEdgeLeft && mapEdgeRight; }
    float leftX() const { return mapEdgeLeft->transform().position().x; }
    float rightX() const { return mapEdgeRight->transform().position().x; }
    // x carried across the seam when it lies beyond an edge; otherwise x itself.
    float wrapX(float x) const { return seam().wrap(x); }

    // The edges where they stand now, for a caller that wraps many positions at once.
    struct Seam {
        bool on = false;  // both edges, left of right
        float left = 0, right = 0;
        float wrap(float x) const {
            if (!on) return x;
            if (x > right) return left + (x - right);
            if (x < left) return right + (x - left);
            return x;
        }
    };
    Seam seam() const;

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace bw
