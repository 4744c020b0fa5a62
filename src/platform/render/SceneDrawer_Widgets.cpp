/*
 * Draws the interface widgets in the order Widgets::forEach visits them, using the rectangle,
 * alpha and scale of each visit. drawWidgets sends images and texts straight to their drawing
 * methods but gathers joysticks in sticks_, which must be empty on entry, and draws them once
 * their canvas is finished. Images try partial fills, then placeholder art, then simple built-in
 * shapes; texts are split into lines and stripped of markup in the shared line_ buffer.
 */
#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/render/SceneDrawer.hpp"

#include "platform/ui/Image.hpp"
#include "platform/ui/Joystick.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Widgets.hpp"

namespace bw {

namespace {

Rgba8 faded(Color c, float alpha) {
    c.a *= alpha;
    return Rgba8::from(c);
}

// Size tags and other markup between angle brackets are not shown.
void stripMarkup(std::string_view in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '<') {
            // A '<' with no '>' after it stays as ordinary text, so "a < b" is unchanged while
            // "<b>Hi</b>" becomes "Hi".
            size_t close = in.find('>', i);
            if (close != std::string_view::npos) {
                i = close;
                continue;
            }
        }
        out += in[i];
    }
}

}  // namespace

void SceneDrawer::drawImage(const Image& img, const UiRect& r, float alpha, DrawList& out) {
    Rgba8 c = faded(img.drawColor(), alpha);
    if (c.a == 0) return;
    Vector2 size = r.size();
    // Placeholder shapes for the sprite names the interface uses; any other sprite fills its rectangle.
    std::string_view sprite = img.sprite;
    bool round = sprite == "Knob" || sprite == "Circle";
    // Fills are settled before any art lookup, so a filled image is a plain bar or pie even if its
    // sprite has a drawing.
    if (img.type == Image::Type::Filled) {
        float f = img.fillAmount();
        if (f <= 0) return;
        switch (img.fillMethod) {
            case Image::FillMethod::Horizontal:
                // Origin 1 anchors the fill at the right edge. For x from 100 to 300 and a fill of
                // 0.25 it covers 250 to 300, otherwise 100 to 150.
                if (img.fillOrigin == 1) out.rect({r.max.x - size.x * f, r.min.y}, r.max, c);
                else out.rect(r.min, {r.min.x + size.x * f, r.max.y}, c);
                return;
            case Image::FillMethod::Vertical:
                // The window's y runs down, so origin 1 fills from the top and any other value
                // from the bottom.
                if (img.fillOrigin == 1) out.rect(r.min, {r.max.x, r.min.y + size.y * f}, c);
                else out.rect({r.min.x, r.max.y - size.y * f}, r.max, c);
                return;
            case Image::FillMethod::Radial360:
                out.pie(r.center(), std::min(size.x, size.y) * 0.5f, f, c, 40);
                return;
        }
    }
    // Art from the table takes precedence over the built-in shapes below, even for names such as
    // "Knob".
    if (drawArtImage(img, r, alpha, out)) return;
    if (round) {
        out.ellipse(r.center(), size * 0.5f, 0, c, 40);
    } else if (sprite == "Ring") {
        out.ring(r.center(), std::min(size.x, size.y) * 0.5f, std::max(2.0f, std::min(size.x, size.y) * 0.08f), c, 40);
    } else if (sprite == "Checkmark") {
        float w = std::max(2.0f, size.y * 0.16f);
        // The tick's corners are fractions of the rectangle; in a 100 x 100 box they are (18, 52),
        // (42, 76) and (84, 26).
        Vector2 a{r.min.x + size.x * 0.18f, r.min.y + size.y * 0.52f}, b{r.min.x + size.x * 0.42f, r.min.y + size.y * 0.76f},
            d{r.min.x + size.x * 0.84f, r.min.y + size.y * 0.26f};
        out.line(a, b, w, c);
        out.line(b, d, w, c);
    } else {
        out.rect(r.min, r.max, c);
    }
}

void SceneDrawer::drawCanvasText(const Text& t, const UiRect& r, float alpha, float scale, DrawList& out) {
    Rgba8 c = faded(t.drawColor(), alpha);
    if (c.a == 0 || t.text.empty()) return;
    float px = t.fontSize * scale;
    if (px < 1) return;
    float lineHeight = px * 1.2f;
    int lines = 1 + static_cast<int>(std::count(t.text.begin(), t.text.end(), '\n'));
    // The centre of the first line. With three lines of height 24 in a box from 0 to 100, Upper
    // gives 12, Lower 40 and Middle 26, so the last Lower line is centred at 88, half a line above
    // the edge.
    float y0;
    switch (t.verticalAlignment) {
        case Text::VAlign::Upper: y0 = r.min.y + lineHeight * 0.5f; break;
        case Text::VAlign::Lower: y0 = r.max.y - lineHeight * (static_cast<float>(lines) - 0.5f); break;
        case Text::VAlign::Middle:
        default: y0 = r.center().y - lineHeight * static_cast<float>(lines - 1) * 0.5f; break;
    }
    TextAlign align = t.alignment == Text::Align::Left    ? TextAlign::Left
                      : t.alignment == Text::Align::Right ? TextAlign::Right
                                                          : TextAlign::Center;
    float x = align == TextAlign::Left ? r.min.x : align == TextAlign::Right ? r.max.x : r.center().x;
    Rgba8 oc = faded(t.outlineColor, alpha);
    Vector2 od = t.outlineDistance * scale;
    std::string_view rest = t.text;
    for (int i = 0; i < lines; ++i) {
        size_t nl = rest.find('\n');
        // On the last line nl is npos and substr takes all that remains. Lines are cut before
        // stripping, so a tag must open and close on the same line to be removed.
        stripMarkup(rest.substr(0, nl), line_);
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
        Vector2 at{x, y0 + lineHeight * static_cast<float>(i)};
        // Four diagonal copies go down first and the text covers their middle, leaving an outline.
        if (t.outline && oc.a > 0)
            for (Vector2 d : {Vector2{od.x, od.y}, Vector2{-od.x, od.y}, Vector2{od.x, -od.y}, Vector2{-od.x, -od.y}})
                out.text(line_, at + d, px, oc, align);
        out.text(line_, at, px, c, align);
    }
}

void SceneDrawer::drawWidgets(App& app, Vector2 screen, DrawList& out) {
    // A canvas's sticks go over its own widgets but under every canvas above it (an open shop panel).
    size_t drawn = 0;
    auto drawSticksOfCanvas = [&] {
        // drawn marks how many sticks are already on screen, so each is drawn once although the
        // list keeps growing.
        for (size_t i = drawn; i < sticks_.size(); ++i) drawJoystick(*sticks_[i], screen, out);
        drawn = sticks_.size();
    };
    Widgets::forEach(app, screen, [&](const WidgetVisit& v) {
        // An object without a parent starts a new root, so the previous canvas's sticks go out
        // now. This must come before the alpha test, or an invisible root would delay them past
        // its own children.
        if (!v.object.parent()) drawSticksOfCanvas();
        // Skipping here also keeps the sticks of fully transparent objects out of the list.
        if (v.alpha <= 0) return;
        for (auto& comp : v.object.components()) {
            if (!comp->alive() || !comp->enabled()) continue;
            if (const auto* img = dynamic_cast<const Image*>(comp.get())) drawImage(*img, v.rect, v.alpha, out);
            else if (const auto* t = dynamic_cast<const Text*>(comp.get())) drawCanvasText(*t, v.rect, v.alpha, v.scale, out);
            else if (auto* j = dynamic_cast<Joystick*>(comp.get())) sticks_.push_back(j);
        }
    });
    // No further root follows the last canvas to trigger its sticks.
    drawSticksOfCanvas();
}

}  // namespace bw
