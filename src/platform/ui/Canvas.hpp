#pragma once
#include "platform/engine/Component.hpp"
#include "platform/engine/Math.hpp"
#include "platform/ui/RectTransform.hpp"

namespace bw {

class App;

// Window pixels per canvas unit for an interface authored at `reference` on a screen of `screen` pixels.
float canvasScaleFactor(Vector2 reference, float matchWidthOrHeight, Vector2 screen);

// The root of a tree of widgets, laid out on a screen of the App's current size. The interface is authored
// for `referenceResolution` and scaled with the screen: `matchWidthOrHeight` 0 keeps the reference width
// across the screen, 1 the reference height, values between blend the two, so a 20:9 phone and a 4:3
// tablet show the same controls at the same height, the wider screen spreading them apart. Canvases draw
// and take touches in `sortingOrder`, higher on top.
class Canvas : public Component {
public:
    Vector2 referenceResolution{1280, 720};
    float matchWidthOrHeight = 1;
    int sortingOrder = 0;

    // Window pixels per canvas unit on a screen of this size.
    float scaleFactor(Vector2 screen) const;
    // The canvas's own rectangle in canvas units: the whole screen.
    UiRect canvasRect(Vector2 screen) const;

    // The App's screen in pixels: the client's window, set each frame; headless the reference 1280 x 720
    // until a test or runner sets another.
    static Vector2 screenSize(App& app);
    static void setScreenSize(App& app, Vector2 pixels);

    void Deserialize(const FieldReader& f) override;
};

}  // namespace bw
