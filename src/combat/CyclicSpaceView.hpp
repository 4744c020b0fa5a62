#pragma once
#include <array>
#include <vector>

#include "platform/engine/Component.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/SceneSingleton.hpp"

namespace bw {

class CyclicSpace;

// The far side of the wrapped arena, seen near each edge. Close to the right edge the left end of the arena
// is drawn beyond it (the left-side pair of views), close to the left edge the right end. Sits next to the
// arena's CyclicSpace. The views' camera objects and the holders that show their pictures are shown
// exactly while their side is needed; the client draws the same picture by drawing the far end again,
// shifted by the arena's width.
class CyclicSpaceView : public Component, public SceneSingleton<CyclicSpaceView> {
public:
    // How close to an edge marker the main camera must come before the far side is drawn.
    static constexpr float kMirrorReach = 5.5f;

    static CyclicSpaceView* Instance() { return inst(); }

    Ref<GameObject> mainCamera;
    Ref<GameObject> worldCamera_Left, worldCameraEntities_Left, worldCamera_Right, worldCameraEntities_Right;
    Ref<GameObject> renderTextureRenderer_Left, renderTextureRendererEntities_Left;
    Ref<GameObject> renderTextureRenderer_Right, renderTextureRendererEntities_Right;

    bool leftPairShown() const { return leftShown_; }
    bool rightPairShown() const { return rightShown_; }
    // Applies the rule for a main camera at x; called every frame after the frame steps.
    void updateVisibility(float cameraX);
    // How far along x the world is drawn again so the far side shows: 0 for the world itself, then the
    // arena's width for the left end drawn past the right edge, minus it for the right end past the left.
    void farSideShifts(std::vector<float>& out) const;

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    void showPair(bool left, bool shown);

    bool leftShown_ = false;
    bool rightShown_ = false;
};

}  // namespace bw
