/*
 * Turns a screen size in pixels into a scale and a rectangle in canvas units. Both rest on
 * canvasScaleFactor, which blends the width and height ratios against the reference resolution.
 * The screen size is kept once per App, in its state, so the canvases of one App share it.
 */
#include "platform/ui/Canvas.hpp"

#include <cmath>

#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"

namespace bw {

namespace {
struct UiScreen {
    Vector2 pixels{1280, 720};
};
}  // namespace

float canvasScaleFactor(Vector2 reference, float matchWidthOrHeight, Vector2 screen) {
    // Written as !(x > 0) so that NaN is caught too. The fallback of 1 keeps the division in
    // canvasRect defined.
    if (!(reference.x > 0) || !(reference.y > 0) || !(screen.x > 0) || !(screen.y > 0)) return 1;
    float m = Mathf::Clamp01(matchWidthOrHeight);
    // Blended in log space, so a screen twice as wide and half as high keeps the reference scale at 0.5.
    float logW = std::log2(screen.x / reference.x);
    float logH = std::log2(screen.y / reference.y);
    // With a 1280 x 720 reference and a 2560 x 720 screen, logW is 1 and logH is 0: m = 0 gives 2,
    // m = 1 gives 1, and m = 0.5 gives about 1.41.
    return std::exp2(logW + (logH - logW) * m);
}

float Canvas::scaleFactor(Vector2 screen) const { return canvasScaleFactor(referenceResolution, matchWidthOrHeight, screen); }

UiRect Canvas::canvasRect(Vector2 screen) const {
    float s = scaleFactor(screen);
    return {{0, 0}, {screen.x / s, screen.y / s}};
}

Vector2 Canvas::screenSize(App& app) { return app.state<UiScreen>().pixels; }

void Canvas::setScreenSize(App& app, Vector2 pixels) {
    if (!(pixels.x >= 1) || !(pixels.y >= 1)) return;  // a minimised window reports 0 x 0; keep the last size
    app.state<UiScreen>().pixels = pixels;
}

void Canvas::Deserialize(const FieldReader& f) {
    Vector2 ref = referenceResolution;
    if (f.read("referenceResolution", ref)) {
        if (ref.x >= 1 && ref.y >= 1) referenceResolution = ref;
        else Log::Warning("Canvas '{}': referenceResolution must be at least [1, 1]", gameObject().name);
    }
    if (f.read("matchWidthOrHeight", matchWidthOrHeight)) matchWidthOrHeight = Mathf::Clamp01(matchWidthOrHeight);
    f.read("sortingOrder", sortingOrder);
}

}  // namespace bw
