/*
 * Decides from the main camera's x which far end of the arena must be visible, and switches that
 * side's objects on or off. updateVisibility stores the outcome in two flags; farSideShifts turns
 * the same flags into drawing offsets, so it reflects the latest updateVisibility.
 */
#include "combat/CyclicSpaceView.hpp"

#include "combat/CyclicSpace.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/render/Camera.hpp"

namespace bw {

void CyclicSpaceView::Awake() { bindInstance(app(), *this, this); }

void CyclicSpaceView::OnDestroy() { unbindInstance(app(), this); }

void CyclicSpaceView::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, mainCamera, worldCamera_Left, worldCameraEntities_Left, worldCamera_Right,
                   worldCameraEntities_Right, renderTextureRenderer_Left, renderTextureRendererEntities_Left,
                   renderTextureRenderer_Right, renderTextureRendererEntities_Right);
}

void CyclicSpaceView::showPair(bool left, bool shown) {
    const std::array<GameObject*, 4> objs =
        left ? std::array{worldCamera_Left.get(), worldCameraEntities_Left.get(), renderTextureRenderer_Left.get(),
                          renderTextureRendererEntities_Left.get()}
             : std::array{worldCamera_Right.get(), worldCameraEntities_Right.get(),
                          renderTextureRenderer_Right.get(), renderTextureRendererEntities_Right.get()};
    // Objects already in the wanted state are left alone, as this runs every frame.
    for (GameObject* o : objs)
        if (o && o->activeSelf() != shown) o->SetActive(shown);
}

void CyclicSpaceView::updateVisibility(float cameraX) {
    CyclicSpace* space = CyclicSpace::Instance();
    if (!space || !space->hasEdges()) {
        leftShown_ = rightShown_ = false;
    } else {
        // With edges at -20 and 20 and a reach of 5.5, the left pair shows once the camera passes
        // 14.5 and the right pair below -14.5. An arena less than 11 wide can show both.
        leftShown_ = space->rightX() - cameraX < kMirrorReach;
        rightShown_ = cameraX - space->leftX() < kMirrorReach;
    }
    showPair(true, leftShown_);
    showPair(false, rightShown_);
}

void CyclicSpaceView::farSideShifts(std::vector<float>& out) const {
    out.clear();
    out.push_back(0);
    CyclicSpace* space = CyclicSpace::Instance();
    if (!space || !space->hasEdges()) return;
    float width = space->rightX() - space->leftX();
    // With a width of 40, a thing at -19 is drawn at 21, just past the right edge at 20.
    if (leftShown_) out.push_back(width);
    if (rightShown_) out.push_back(-width);
}

void CyclicSpaceView::LateUpdate() {
    GameObject* cam = mainCamera.get();
    if (!cam) {
        Camera* c = Camera::main();
        cam = c ? &c->gameObject() : nullptr;
    }
    if (!cam) return;
    updateVisibility(cam->transform().position().x);
}

}  // namespace bw
