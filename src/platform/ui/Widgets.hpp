#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/engine/Math.hpp"
#include "platform/ui/RectTransform.hpp"

namespace bw {

class App;
class Canvas;
class GameObject;
class Graphic;
class Selectable;

// One object of a canvas as laid out on the screen this frame.
struct WidgetVisit {
    GameObject& object;
    UiRect rect;        // window pixels
    float alpha;        // canvas groups and clip fades above and on it, multiplied
    bool interactable;  // as the canvas groups allow
    bool blocksRaycasts;
    float scale;        // window pixels per canvas unit, clip swells included
};

// The widget layer of one App: canvases are the root objects with a Canvas component (a root named
// "Canvas..." without one counts as a canvas of 1280 x 720 matched by height). An object under a canvas
// without a RectTransform takes its parent's rectangle.
class Widgets {
public:
    // Every shown object under every canvas in drawing order: canvases by sorting order, then the tree,
    // parents before children, earlier siblings first (drawn beneath).
    static void forEach(App& app, Vector2 screen, const std::function<void(const WidgetVisit&)>& fn);
    // The object's rectangle on the screen; false when it is not shown on a canvas.
    static bool screenRect(App& app, const GameObject& o, Vector2 screen, UiRect& out);

    struct Hit {
        Graphic* graphic = nullptr;       // the topmost graphic catching touches there
        Selectable* widget = nullptr;     // its control, when that control takes presses now
        UiRect widgetRect{};
        bool overInterface() const { return graphic != nullptr; }
    };
    // What a finger at `p` (window pixels) lands on. Graphics of hidden objects, of disabled components,
    // under canvas groups that let touches through or that are faded out entirely, and the pictures of the
    // virtual sticks (the sticks take their own touches) catch nothing. The
    // topmost graphic stops the touch even when its control is disabled, so nothing behind it is pressed.
    static Hit hitTest(App& app, Vector2 p, Vector2 screen);
};

// Fingers and the mouse on the widget layer, per App: a press lands on the topmost widget, drags go to the
// widget pressed, and the release clicks when it ends over the same widget. The client calls these with
// window pixels; each returns or records nothing for points off the interface.
class UiInput {
public:
    // True when the interface takes the press (it lies on a graphic), whether or not a control answered.
    static bool pointerDown(App& app, int64_t pointer, Vector2 p);
    static void pointerMove(App& app, int64_t pointer, Vector2 p);
    static void pointerUp(App& app, int64_t pointer, Vector2 p);
    static bool overInterface(App& app, Vector2 p);
    // The control a pointer holds, or nullptr.
    static Selectable* held(App& app, int64_t pointer);
};

// Presses and releases the control at `path` ("Canvas/Pause Menu/Back"), as a finger would: a click on a
// button, a flip of a toggle. Refused with a warning, returning false, when nothing is shown there, it is
// no control, or it takes no press now (disabled, locked or faded out by a canvas group).
bool pressWidget(App& app, std::string_view path);
// Presses the slider at `path` at `fraction` (0 the left end, 1 the right) of its length and lets go, as a
// finger would; refused like pressWidget, and for anything but a slider.
bool slideWidget(App& app, std::string_view path, float fraction);
// Whether the object at `path` is on screen now: shown, on a canvas, not faded out by a canvas group.
bool widgetShown(App& app, std::string_view path);

}  // namespace bw
