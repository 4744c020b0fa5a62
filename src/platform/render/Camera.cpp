/*
 * Converts between world units and screen pixels for an orthographic view and keeps track of which
 * cameras are enabled. The list of enabled cameras belongs to the App's state: enabling adds to
 * it, disabling removes from it, and main picks from it. The two point conversions are inverses of
 * each other and share pixelsPerUnit as their scale.
 */
#include "platform/render/Camera.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"

namespace bw {

namespace {
struct CameraList {
    std::vector<Ref<Camera>> enabled;
};
}  // namespace

// A "MainCamera" tag outranks depth: a tagged camera at depth 5 beats an untagged one at depth 0.
// Among equals the lower depth wins, and on a tie the one enabled earlier stays. Returns nullptr
// without an App or an active camera.
Camera* Camera::main() {
    App* app = App::currentOrNull();
    if (!app) return nullptr;
    Camera* best = nullptr;
    for (auto& r : app->state<CameraList>().enabled) {
        Camera* c = r.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        bool tagged = c->gameObject().CompareTag("MainCamera");
        bool bestTagged = best && best->gameObject().CompareTag("MainCamera");
        if (!best || (tagged && !bestTagged) || (tagged == bestTagged && c->depth < best->depth)) best = c;
    }
    return best;
}

void Camera::OnEnable() {
    auto& list = app().state<CameraList>().enabled;
    // References to destroyed cameras are dropped here, so the list doesn't grow with dead
    // entries.
    std::erase_if(list, [](const Ref<Camera>& r) { return !r; });
    list.emplace_back(this);
}

void Camera::OnDisable() {
    auto& list = app().state<CameraList>().enabled;
    std::erase_if(list, [this](const Ref<Camera>& r) { return !r || r.get() == this; });
}

float Camera::pixelsPerUnit(Vector2 screenSize) const {
    // A screen 720 pixels high with size 5 shows 10 units, so 72 pixels each.
    return orthographicSize > 0 ? screenSize.y / (2.0f * orthographicSize) : 1.0f;
}

Vector2 Camera::WorldToScreenPoint(Vector2 world, Vector2 screenSize) const {
    Vector2 d = world - Vector2(transform().position());
    // The negative angle undoes the camera's own tilt. On a 1280x720 screen at size 5, a point one
    // unit right of an untilted camera lands at (640 + 72, 360).
    float a = -transform().rotationZ() * Mathf::Deg2Rad;
    float c = std::cos(a), s = std::sin(a);
    Vector2 local{d.x * c - d.y * s, d.x * s + d.y * c};
    float ppu = pixelsPerUnit(screenSize);
    return {screenSize.x * 0.5f + local.x * ppu, screenSize.y * 0.5f + local.y * ppu};
}

Vector2 Camera::ScreenToWorldPoint(Vector2 screen, Vector2 screenSize) const {
    float ppu = pixelsPerUnit(screenSize);
    Vector2 local{(screen.x - screenSize.x * 0.5f) / ppu, (screen.y - screenSize.y * 0.5f) / ppu};
    float a = transform().rotationZ() * Mathf::Deg2Rad;
    float c = std::cos(a), s = std::sin(a);
    return Vector2(transform().position()) + Vector2{local.x * c - local.y * s, local.x * s + local.y * c};
}

void Camera::Deserialize(const FieldReader& f) {
    // Read into a local so that a rejected value leaves the current size in place.
    float size = orthographicSize;
    if (f.read("orthographicSize", size)) {
        if (size > 0 && std::isfinite(size)) orthographicSize = size;
        else Log::Warning("Camera '{}': orthographicSize must be above 0; keeping {}", gameObject().name, orthographicSize);
    }
    std::vector<float> c;
    if (f.read("backgroundColor", c)) {
        if (c.size() == 3 || c.size() == 4) backgroundColor = {c[0], c[1], c[2], c.size() == 4 ? c[3] : 1.0f};
        else Log::Warning("Camera '{}': backgroundColor must be [r, g, b] or [r, g, b, a]", gameObject().name);
    }
    f.read("depth", depth);
}

}  // namespace bw
