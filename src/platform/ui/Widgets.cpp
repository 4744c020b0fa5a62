/*
 * Lays out the widget tree on demand and routes pointers to its controls. Widgets::forEach walks
 * the canvases from back to front and computes each shown object's rectangle, fade and touch
 * state; screenRect and hitTest are built on that walk, so no layout is kept between calls.
 * UiInput remembers per App which control each pointer pressed, so the release is sent there
 * wherever the pointer has gone. pressWidget and slideWidget find a control by path and press it
 * directly, without a hit test, so a graphic lying over it does not stop them.
 */
#include "platform/ui/Widgets.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/anim/Animator.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/CanvasGroup.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/Joystick.hpp"
#include "platform/ui/Selectable.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/UiClips.hpp"
#include "platform/ui/WidgetAnimation.hpp"

namespace bw {

namespace {

constexpr Vector2 kDefaultReference{1280, 720};

struct CanvasRoot {
    GameObject* root = nullptr;
    const Canvas* canvas = nullptr;
    int order = 0;
};

// A disabled Canvas component hides the whole tree even if the root's name begins with "Canvas":
// the name counts only where the component is absent, and such a root sorts at order 0.
bool canvasRootOf(GameObject& root, CanvasRoot& out) {
    if (!root.alive() || !root.activeInHierarchy()) return false;
    const Canvas* c = root.GetComponent<Canvas>();
    if (c && !c->enabled()) return false;
    if (!c && std::string_view(root.name).substr(0, 6) != "Canvas") return false;
    out = {&root, c, c ? c->sortingOrder : 0};
    return true;
}

// The result is window pixels per canvas unit. For the default reference, a 1920 x 1080 screen
// gives 1.5.
float scaleOf(const CanvasRoot& r, Vector2 screen) {
    if (r.canvas) return r.canvas->scaleFactor(screen);
    return canvasScaleFactor(kDefaultReference, 1, screen);
}

// The clip look an object's animations give it now.
UiClip::Look lookOf(App& app, const GameObject& o) {
    UiClip::Look l;
    if (const auto* a = o.GetComponent<WidgetAnimation>(); a && a->enabled()) l = a->look();
    if (const auto* an = o.GetComponent<Animator>(); an && an->enabled() && !an->currentState(0).empty()) {
        // Animators on widgets play interface clips by state name; states the table lacks change nothing.
        if (const UiClip* c = UiClips::find(app, an->currentState(0))) {
            // Measured on the scaled clock, so an Animator's clip slows down with the game, unlike
            // a WidgetAnimation with its default setting.
            UiClip::Look s = c->sample(static_cast<float>(app.time().time - an->stateStartTime(0)));
            // The two sources combine by multiplication: half faded by each leaves an alpha of
            // 0.25.
            l.alpha *= s.alpha;
            l.scale *= s.scale;
        }
    }
    return l;
}

struct Walk {
    App& app;
    const std::function<void(const WidgetVisit&)>& fn;
    float px;  // window pixels per canvas unit

    // Works in canvas units and converts to pixels only when reporting. `alpha` and `swell` carry
    // the clip looks of the objects above, while canvas group fading travels apart in `groups` and
    // is multiplied in at the report. An inactive object ends the walk for everything below it.
    void visit(GameObject& o, const UiRect& parent, CanvasGroup::Effect groups, float alpha, float swell) {
        if (!o.alive() || !o.activeInHierarchy()) return;
        UiRect r = parent;
        Vector2 pivot = parent.center();
        if (const auto* rt = o.GetComponent<RectTransform>()) {
            r = rt->rectIn(parent);
            pivot = {r.min.x + rt->pivot.x * r.size().x, r.min.y + rt->pivot.y * r.size().y};
        }
        UiClip::Look look = lookOf(app, o);
        Vector3 ls = o.transform().localScale();
        Vector2 k{ls.x * look.scale, ls.y * look.scale};
        if (k.x != 1 || k.y != 1) {
            // Scaling about the pivot stretches the distance of each edge from it: with the pivot
            // at 100, edges at 80 and 140 and a scale of 1.5, the edges move to 70 and 160.
            r.min = {pivot.x + (r.min.x - pivot.x) * k.x, pivot.y + (r.min.y - pivot.y) * k.y};
            r.max = {pivot.x + (r.max.x - pivot.x) * k.x, pivot.y + (r.max.y - pivot.y) * k.y};
            // A negative local scale mirrors the rectangle and crosses its edges; swapping them
            // keeps min at or below max.
            if (r.min.x > r.max.x) std::swap(r.min.x, r.max.x);
            if (r.min.y > r.max.y) std::swap(r.min.y, r.max.y);
        }
        // `groups`, `alpha` and `swell` are this call's own copies, so changes reach the children
        // below but not the siblings.
        if (const auto* g = o.GetComponent<CanvasGroup>()) groups = g->apply(groups);
        alpha *= look.alpha;
        swell *= look.scale;
        fn({o, {r.min * px, r.max * px}, groups.alpha * alpha, groups.interactable, groups.blocksRaycasts, px * swell});
        for (auto& ch : o.children()) visit(*ch, r, groups, alpha, swell);
    }
};

}  // namespace

void Widgets::forEach(App& app, Vector2 screen, const std::function<void(const WidgetVisit&)>& fn) {
    // Interfaces have a handful of canvases; a fixed list keeps the frame free of allocations.
    std::array<CanvasRoot, 16> roots{};
    size_t n = 0;
    for (auto& root : app.scenes().roots()) {
        CanvasRoot c;
        // Once 16 canvases are found, further ones are skipped. This happens before sorting, so
        // the order of the root list decides which are kept, not their sorting order.
        if (n < roots.size() && canvasRootOf(*root, c)) roots[n++] = c;
    }
    // Stable, so canvases with equal sorting order stay in the order of the root list.
    std::stable_sort(roots.begin(), roots.begin() + static_cast<std::ptrdiff_t>(n),
                     [](const CanvasRoot& a, const CanvasRoot& b) { return a.order < b.order; });
    for (size_t i = 0; i < n; ++i) {
        float s = scaleOf(roots[i], screen);
        // Dividing by the scale gives the screen's size in canvas units: 1920 x 1080 at scale 1.5
        // is an area of 1280 x 720.
        UiRect area{{0, 0}, {screen.x / s, screen.y / s}};
        Walk w{app, fn, s};
        // The canvas object itself is the screen; its RectTransform, if any, does not move it.
        GameObject& root = *roots[i].root;
        CanvasGroup::Effect groups;
        // On the root itself only the CanvasGroup has an effect; clip looks and local scale count
        // from its children down.
        if (const auto* g = root.GetComponent<CanvasGroup>()) groups = g->apply(groups);
        fn({root, {area.min * s, area.max * s}, groups.alpha, groups.interactable, groups.blocksRaycasts, s});
        for (auto& ch : root.children()) w.visit(*ch, area, groups, 1, 1);
    }
}

// Costs a full walk of all canvases per call, as the walk does not stop at the match. `out` is
// left untouched when the object is not found.
bool Widgets::screenRect(App& app, const GameObject& o, Vector2 screen, UiRect& out) {
    bool found = false;
    forEach(app, screen, [&](const WidgetVisit& v) {
        if (&v.object == &o) {
            out = v.rect;
            found = true;
        }
    });
    return found;
}

Widgets::Hit Widgets::hitTest(App& app, Vector2 p, Vector2 screen) {
    Hit hit;
    // Drawing order: the last graphic under the point is the one on top.
    forEach(app, screen, [&](const WidgetVisit& v) {
        if (!v.blocksRaycasts || v.alpha <= 0) return;
        for (auto& c : v.object.components()) {
            auto* g = dynamic_cast<Graphic*>(c.get());
            if (!g || !g->alive() || !g->enabled() || !g->raycastTarget) continue;
            const Graphic::Padding& pad = g->raycastPadding;
            // Padding is in canvas units, so a left padding of 10 at scale 1.5 moves the edge 15
            // pixels inward; a negative one widens the area.
            UiRect area{{v.rect.min.x + pad.left * v.scale, v.rect.min.y + pad.top * v.scale},
                        {v.rect.max.x - pad.right * v.scale, v.rect.max.y - pad.bottom * v.scale}};
            // A stick's own pictures are the stick: its touches go to the stick, not to the interface.
            if (area.contains(p) && !v.object.GetComponentInParent<Joystick>()) hit.graphic = g;
        }
    });
    if (!hit.graphic) return hit;
    // The touch goes to the nearest control on the graphic's object or above it.
    for (GameObject* o = &hit.graphic->gameObject(); o; o = o->parent()) {
        auto* s = o->GetComponent<Selectable>();
        if (!s) continue;
        if (s->isActiveAndEnabled() && s->IsInteractable() && screenRect(app, *o, screen, hit.widgetRect)) hit.widget = s;
        // The search ends at the first control found, even one that takes no press now, so a
        // locked button does not pass its touch on to a control further up.
        break;
    }
    return hit;
}

namespace {

// Holds at most one entry per pointer id: pointerDown removes an earlier one before it adds
// another. Pointers returned by `find` lead into the vector and must not be used after `held`
// changes.
struct Pointers {
    struct Held {
        int64_t pointer;
        Ref<Selectable> widget;
    };
    std::vector<Held> held;

    Held* find(int64_t id) {
        for (auto& h : held)
            if (h.pointer == id) return &h;
        return nullptr;
    }
};

}  // namespace

bool UiInput::pointerDown(App& app, int64_t pointer, Vector2 p) {
    AppScope scope(app);
    Vector2 screen = Canvas::screenSize(app);
    Widgets::Hit hit = Widgets::hitTest(app, p, screen);
    Pointers& ps = app.state<Pointers>();
    if (Pointers::Held* old = ps.find(pointer)) {
        // A press without a release in between: the first one is void.
        if (Selectable* s = old->widget.get()) s->cancelPress();
        std::erase_if(ps.held, [&](const Pointers::Held& h) { return h.pointer == pointer; });
    }
    // A control that refuses the press is not recorded, so it gets no drag or release from this
    // pointer.
    if (hit.widget && hit.widget->pointerDown(p, hit.widgetRect)) ps.held.push_back({pointer, hit.widget});
    return hit.overInterface();
}

void UiInput::pointerMove(App& app, int64_t pointer, Vector2 p) {
    AppScope scope(app);
    Pointers::Held* h = app.state<Pointers>().find(pointer);
    Selectable* s = h ? h->widget.get() : nullptr;
    UiRect r;
    // The rectangle is looked up anew for each move, so a control that shifts while dragged gets
    // its present place; while it is not shown, moves are dropped.
    if (s && Widgets::screenRect(app, s->gameObject(), Canvas::screenSize(app), r)) s->pointerDrag(p, r);
}

void UiInput::pointerUp(App& app, int64_t pointer, Vector2 p) {
    AppScope scope(app);
    Pointers& ps = app.state<Pointers>();
    Pointers::Held* h = ps.find(pointer);
    if (!h) return;
    // Copied out because the erase below invalidates `h`. The entry goes before the control is
    // told, so code run by the release no longer finds this pointer holding it.
    Ref<Selectable> widget = h->widget;
    std::erase_if(ps.held, [&](const Pointers::Held& x) { return x.pointer == pointer; });
    Selectable* s = widget.get();
    if (!s) return;
    Vector2 screen = Canvas::screenSize(app);
    Widgets::Hit over = Widgets::hitTest(app, p, screen);
    UiRect r;
    Widgets::screenRect(app, s->gameObject(), screen, r);
    // The last argument is true only if the control under the pointer now is the one pressed. A
    // control hidden since the press still gets its release, with false.
    s->pointerUp(p, r, over.widget == s);
}

bool UiInput::overInterface(App& app, Vector2 p) {
    AppScope scope(app);
    return Widgets::hitTest(app, p, Canvas::screenSize(app)).overInterface();
}

Selectable* UiInput::held(App& app, int64_t pointer) {
    Pointers::Held* h = app.state<Pointers>().find(pointer);
    return h ? h->widget.get() : nullptr;
}

namespace {

// The control at `path` that a finger could press now, with its rectangle; nullptr after a warning.
Selectable* pressable(App& app, std::string_view path, std::string_view what, UiRect& rect) {
    // Find takes no App, so callers open an AppScope before coming here.
    GameObject* o = GameObject::Find(path);
    if (!o) {
        Log::Warning("{} '{}': nothing is shown there", what, path);
        return nullptr;
    }
    auto* s = o->GetComponent<Selectable>();
    if (!s || !s->enabled()) {
        Log::Warning("{} '{}': it is no control", what, path);
        return nullptr;
    }
    if (!Widgets::screenRect(app, *o, Canvas::screenSize(app), rect)) {
        Log::Warning("{} '{}': it is not on a canvas", what, path);
        return nullptr;
    }
    if (!s->IsInteractable() || CanvasGroup::effectOn(*o).alpha <= 0) {
        Log::Warning("{} '{}': it takes no press now", what, path);
        return nullptr;
    }
    return s;
}

// Press and release use the same point, and the release is reported as over the control, so
// together they make a click. A refused press sends no release.
bool pressAt(Selectable& s, Vector2 p, const UiRect& r) {
    if (!s.pointerDown(p, r)) return false;
    s.pointerUp(p, r, true);
    return true;
}

}  // namespace

bool pressWidget(App& app, std::string_view path) {
    AppScope scope(app);
    UiRect r;
    Selectable* s = pressable(app, path, "Press", r);
    return s && pressAt(*s, r.center(), r);
}

bool slideWidget(App& app, std::string_view path, float fraction) {
    AppScope scope(app);
    UiRect r;
    Selectable* s = pressable(app, path, "Slide", r);
    if (!s) return false;
    if (!dynamic_cast<Slider*>(s)) {
        Log::Warning("Slide '{}': it is no slider", path);
        return false;
    }
    // NaN and infinities are refused here, ahead of the clamp; finite values outside the range are
    // moved to the nearer end, so 1.3 presses the right end.
    if (!std::isfinite(fraction)) {
        Log::Warning("Slide '{}': {} is no place along it", path, fraction);
        return false;
    }
    fraction = Mathf::Clamp01(fraction);
    // On a slider from x = 200 to x = 600, a fraction of 0.25 presses at x = 300, halfway up its
    // height.
    return pressAt(*s, {r.min.x + r.size().x * fraction, r.center().y}, r);
}

bool widgetShown(App& app, std::string_view path) {
    AppScope scope(app);
    GameObject* o = GameObject::Find(path);
    UiRect r;
    return o && CanvasGroup::effectOn(*o).alpha > 0 && Widgets::screenRect(app, *o, Canvas::screenSize(app), r);
}

}  // namespace bw
