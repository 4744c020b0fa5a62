/*
 * Turns the live scene into draw commands, one frame at a time. drawWorld empties the per-frame
 * lists, lets collect walk the roots, sorts the sprites, then draws sprites, particles and world
 * texts in that order, so later kinds cover earlier ones. Name lookups and particle emitters
 * outlive the frame in maps keyed by component address; a Ref in an entry tells whether it still
 * belongs to that component, and a seen flag lets entries not met this frame be dropped. drawShape
 * serves both world sprites and interface images through an Affine that maps sprite units to
 * window pixels.
 */
#include "platform/render/SceneDrawer.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>

#include "platform/anim/Animator.hpp"
#include "platform/anim/ParticleSystem.hpp"
#include "platform/anim/SpriteRenderer.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Joystick.hpp"
#include "platform/ui/Text.hpp"

namespace bw {

namespace {

// The state must not be zero: zero shifts and xors to zero again, so the sequence would stay stuck
// there.
uint32_t xorshift(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}
// Keeps 24 bits, which a float holds exactly, so the result runs from 0 to 1 with both ends
// possible.
float unit(uint32_t& s) { return static_cast<float>(xorshift(s) & 0xFFFFFF) / static_cast<float>(0xFFFFFF); }

// Alpha takes the tint's even when the part is not tinted, so an untinted part still fades with
// its renderer: 0.8 under a tint alpha of 0.5 gives 0.4.
Rgba8 mix(const Color& part, const Color& tint, bool tinted, float extraAlpha = 1) {
    Color c = part;
    if (tinted) {
        c.r *= tint.r;
        c.g *= tint.g;
        c.b *= tint.b;
    }
    c.a *= tint.a * extraAlpha;
    return Rgba8::from(c);
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

// Each axis measures from the nearer canvas edge. In a 1600 x 720 window the scale is 1, so x =
// 100 stays 100 while x = 1180, 100 from the right edge, becomes 1500. The scale comes from the
// height, so both y branches agree and only x really depends on the half.
Vector2 SceneDrawer::canvasToWindow(Vector2 c, Vector2 screen) {
    float s = canvasScale(screen);
    float x = c.x < kCanvasSize.x * 0.5f ? c.x * s : screen.x - (kCanvasSize.x - c.x) * s;
    float y = c.y < kCanvasSize.y * 0.5f ? c.y * s : screen.y - (kCanvasSize.y - c.y) * s;
    return {x, y};
}

Vector2 SceneDrawer::worldToWindow(const Camera& cam, Vector2 world, Vector2 screen) {
    Vector2 p = cam.WorldToScreenPoint(world, screen);
    return {p.x, screen.y - p.y};
}

// Depth first, parents before children; an inactive or dead object ends the walk for its whole
// subtree. The canvas flag comes from the root and holds back only texts: sprite renderers and
// particle systems under a canvas are still collected.
void SceneDrawer::collect(GameObject& o, bool onCanvas) {
    if (!o.activeInHierarchy() || !o.alive()) return;
    for (auto& c : o.components()) {
        if (!c->alive() || !c->enabled()) continue;
        Component* comp = c.get();
        if (auto* r = dynamic_cast<SpriteRenderer*>(comp)) {
            if (r->sprite.empty()) continue;  // a renderer without a sprite draws nothing
            Resolved& res = resolve(*r);
            items_.push_back({r, res.art, res.layer, r->sortingOrder, seq_++});
        } else if (auto* ps = dynamic_cast<ParticleSystem*>(comp)) {
            systems_.push_back(ps);
        } else if (auto* t = dynamic_cast<Text*>(comp)) {
            if (!onCanvas && !t->text.empty()) worldTexts_.push_back(t);  // canvas texts are widgets
        }
    }
    for (auto& ch : o.children()) collect(*ch, onCanvas);
}

// The map key is only an address, which a new renderer can take over from a destroyed one. When
// the Ref does not point at this renderer, the entry is new or stale and starts afresh.
SceneDrawer::Resolved& SceneDrawer::resolve(SpriteRenderer& r) {
    Resolved& res = resolved_[&r];
    if (res.renderer.get() != &r) {
        res = Resolved{};
        res.renderer = &r;
    }
    // The entry keeps a pointer into the art table, so the table's sprites must stay in place
    // while entries live.
    if (!res.art || res.sprite != r.sprite) {
        res.sprite = r.sprite;
        res.art = &art_.sprite(r.sprite);
    }
    // layerKnown forces the first lookup: an empty layer name would otherwise equal the fresh
    // entry's empty string and keep layer 0 without asking the table.
    if (!res.layerKnown || res.layerName != r.sortingLayerName) {
        res.layerKnown = true;
        res.layerName = r.sortingLayerName;
        res.layer = art_.sortingLayerIndex(r.sortingLayerName);
    }
    res.seen = true;
    return res;
}

// The animation is worked out from the state's name and age, with nothing stored between frames.
// Without an animator in the parents the state is empty and the App's time is the clock, leaving
// just the gentle idle motion.
void SceneDrawer::drawSprite(const SpriteRenderer& r, const PlaceholderArt::Sprite& sprite, const Affine& toWindow,
                             double time, DrawList& out) {
    const Animator* anim = r.gameObject().GetComponentInParent<Animator>();
    std::string_view state = anim ? std::string_view(anim->currentState(0)) : std::string_view{};
    float t = anim ? static_cast<float>(time - anim->stateStartTime(0)) : static_cast<float>(time);
    bool walking = startsWith(state, "Walk");
    bool dead = state == "Die";
    float flip = r.flipX ? -1.0f : 1.0f;

    for (const auto& part : sprite.parts) {
        using Motion = PlaceholderArt::Motion;
        Vector2 offset{};
        if (part.motion == Motion::Body) {
            // Walking uses the absolute sine, so the body only rises from its rest height, twice
            // for each full leg swing; idle sways both above and below it. Offsets are in sprite
            // units and scale with the object.
            offset.y = walking ? 0.05f * std::fabs(std::sin(t * 11.0f)) : 0.012f * std::sin(t * 2.5f);
        } else if (part.motion != Motion::None && walking) {
            // The opposite signs keep the two legs half a cycle apart.
            offset.x = (part.motion == Motion::LegA ? 1.0f : -1.0f) * 0.09f * std::sin(t * 11.0f);
        }
        Rgba8 color = mix(part.color, r.color, part.tinted);
        drawShape(part, color, toWindow, offset, flip, dead, out);
    }
}

// A point passes through offset, flip, the lying pose and then the window mapping, in that order.
// Every shape but a polygon reads points[0] and points[1] directly, so its part must hold at least
// two points.
void SceneDrawer::drawShape(const PlaceholderArt::Part& part, Rgba8 color, const Affine& toWindow, Vector2 offset,
                            float flip, bool dead, DrawList& out) {
    auto local = [&](Vector2 p) {
        p = p + offset;
        p.x *= flip;
        // Height turns into length along x and width shrinks to 30%: (0, 1) lands at (1, 0) and
        // (0.5, 0) at (0, -0.15). The flip comes first, so the head falls towards the same side
        // whichever way the sprite faced.
        if (dead) p = {p.y, -p.x * 0.3f};  // lying on the ground
        return toWindow(p);
    };
    if (color.a == 0) return;
    scratch_.clear();
    using Shape = PlaceholderArt::Shape;
    switch (part.shape) {
        case Shape::Rect: {
            Vector2 a = part.points[0], b = part.points[1];
            // All four corners are mapped separately, since rotation or the lying pose can leave
            // the box at an angle.
            scratch_ = {local(a), local({b.x, a.y}), local(b), local({a.x, b.y})};
            out.convex(scratch_, color);
            break;
        }
        case Shape::Polygon:
            for (auto& p : part.points) scratch_.push_back(local(p));
            out.convex(scratch_, color);
            break;
        case Shape::Ellipse:
        case Shape::Ring: {
            Vector2 c = part.points[0], rad = part.points[1];
            float px = std::max((toWindow.ax * rad.x).magnitude(), (toWindow.ay * rad.y).magnitude());
            // The segment count follows the larger radius in window pixels: 50 pixels give 20
            // segments, tiny shapes keep 8 and anything from 100 pixels up stops at 40.
            int n = std::clamp(static_cast<int>(px / 2.5f), 8, 40);
            if (part.shape == Shape::Ellipse) {
                for (int i = 0; i < n; ++i) {
                    float a = 2 * Mathf::PI * static_cast<float>(i) / static_cast<float>(n);
                    scratch_.push_back(local({c.x + std::cos(a) * rad.x, c.y + std::sin(a) * rad.y}));
                }
                out.convex(scratch_, color);
            } else {
                // A ring is not convex, so it goes out as one quad per segment, between the outer
                // and inner outlines.
                for (int i = 0; i < n; ++i) {
                    float a0 = 2 * Mathf::PI * static_cast<float>(i) / static_cast<float>(n);
                    float a1 = 2 * Mathf::PI * static_cast<float>(i + 1) / static_cast<float>(n);
                    Vector2 d0{std::cos(a0), std::sin(a0)}, d1{std::cos(a1), std::sin(a1)};
                    // The thickness is taken inwards from the radii: 0.5 with width 0.1 leaves an
                    // inner 0.4. Stopping at zero makes an overly thick ring a full disc instead
                    // of turning it inside out.
                    Vector2 in{std::max(0.0f, rad.x - part.width), std::max(0.0f, rad.y - part.width)};
                    const Vector2 q[4] = {local({c.x + d0.x * rad.x, c.y + d0.y * rad.y}),
                                          local({c.x + d1.x * rad.x, c.y + d1.y * rad.y}),
                                          local({c.x + d1.x * in.x, c.y + d1.y * in.y}),
                                          local({c.x + d0.x * in.x, c.y + d0.y * in.y})};
                    out.convex(q, color);
                }
            }
            break;
        }
        case Shape::Line: {
            Vector2 a = part.points[0], b = part.points[1];
            Vector2 d = (b - a).normalized();
            // Half the width to each side of the line: from (0, 0) to (2, 0) with width 0.1, n is
            // (0, 0.05).
            Vector2 n{-d.y * part.width * 0.5f, d.x * part.width * 0.5f};
            scratch_ = {local(a + n), local(b + n), local(b - n), local(a - n)};
            out.convex(scratch_, color);
            break;
        }
    }
}

bool SceneDrawer::drawArtImage(const Image& img, const UiRect& r, float alpha, DrawList& out) {
    // find rather than sprite, because a name without art is normal here: the caller then draws
    // its own shape and no warning is given.
    const PlaceholderArt::Sprite* art = img.sprite.empty() ? nullptr : art_.find(img.sprite);
    if (!art || art->parts.empty()) return false;
    Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (const auto& part : art->parts) {
        bool round = part.shape == PlaceholderArt::Shape::Ellipse || part.shape == PlaceholderArt::Shape::Ring;
        // For round parts the second point holds radii, not a position, so only the centre is
        // visited and widened by them. Centre (0, 1) with radii 0.5 spans y from 0.5 to 1.5.
        const size_t n = round ? 1 : part.points.size();
        for (size_t i = 0; i < n; ++i) {
            Vector2 p = part.points[i], ext = round ? part.points[1] : Vector2{};
            lo = {std::min(lo.x, p.x - ext.x), std::min(lo.y, p.y - ext.y)};
            hi = {std::max(hi.x, p.x + ext.x), std::max(hi.y, p.y + ext.y)};
        }
    }
    Vector2 size = hi - lo, box = r.size();
    // A drawing flat in one direction, such as a single level line, would divide by zero below.
    if (size.x <= 0 || size.y <= 0) return false;
    // The whole drawing, centred, as large as the rectangle allows; the window's y runs down.
    float scale = std::min(box.x / size.x, box.y / size.y) * 0.9f;
    Vector2 mid = (lo + hi) * 0.5f;
    Vector2 c = r.center();
    // The negative y axis turns the drawing upright, and the origin is chosen so that mid lands on
    // the centre. Art of 2 x 4 units in a 100 x 100 rectangle gets scale 22.5 and covers 45 x 90
    // pixels.
    Affine toWindow{{c.x - mid.x * scale, c.y + mid.y * scale}, {scale, 0}, {0, -scale}};
    const Color tint = img.drawColor();
    for (const auto& part : art->parts) drawShape(part, mix(part.color, tint, part.tinted, alpha), toWindow, {}, 1, false, out);
    return true;
}

// Existing particles age and move before new ones are born, so a newborn is first drawn at its
// starting point with age 0.
void SceneDrawer::updateEmitter(Emitter& e, const ParticleSystem& ps, float dt, int64_t frame) {
    if (e.lastFrame == frame) return;  // one step per frame, however many copies are drawn
    e.lastFrame = frame;
    // A pause freezes particles where they are, and drawWorld still draws them.
    if (ps.isPaused()) return;
    const auto& look = *e.look;
    for (auto& p : e.particles) {
        p.age += dt;
        p.pos += p.vel * dt;
    }
    std::erase_if(e.particles, [](const Particle& p) { return p.age >= p.life; });
    // Once emission stops, living particles run out their time. Clearing the accumulator keeps a
    // saved fraction from counting when emission resumes.
    if (!ps.isEmitting()) {
        e.accumulator = 0;
        return;
    }
    e.accumulator += dt * std::max(0.0f, ps.emission.rateOverTime);
    Vector2 origin = ps.transform().position();
    // A burst of more than a second's worth is a stall; keep the picture, drop the backlog.
    e.accumulator = std::min(e.accumulator, std::max(1.0f, ps.emission.rateOverTime));
    // Whole units become particles and the fraction carries over: at rate 10 and 0.016 s a frame,
    // the seventh frame reaches 1.12, emits one and keeps 0.12. The cap above is at least 1, or a
    // rate of 0.5 could never reach a particle.
    while (e.accumulator >= 1) {
        e.accumulator -= 1;
        // sx sets both the starting shift and the sideways speed, so particles spread outwards
        // from the middle. With spread 0.4 they start within 0.12 of the origin; lifetimes vary
        // from 0.7 to 1.3 times the look's.
        float sx = (unit(e.rng) - 0.5f) * 2 * look.spread;
        float sy = (unit(e.rng) - 0.5f) * look.spread;
        e.particles.push_back({origin + Vector2{sx * 0.3f, 0}, look.velocity + Vector2{sx, sy},
                               0, look.life * (0.7f + 0.6f * unit(e.rng))});
    }
}

void SceneDrawer::drawWorld(App& app, const View& view, DrawList& out) {
    items_.clear();
    systems_.clear();
    worldTexts_.clear();
    seq_ = 0;
    drawnSprites_ = 0;
    for (auto& [ptr, r] : resolved_) r.seen = false;
    // A root that is a canvas (a shop panel, a tutorial panel) holds widgets, whatever its name.
    for (auto& root : app.scenes().roots())
        collect(*root, std::string_view(root->name).substr(0, 6) == "Canvas" || root->GetComponent<Canvas>());
    // Runs before the camera check, so the cache is pruned even on frames that draw nothing.
    // Emitters, handled further down, neither advance nor get dropped on such frames.
    std::erase_if(resolved_, [](const auto& kv) { return !kv.second.seen; });
    if (!view.camera) return;
    // A stable sort keeps hierarchy order between sprites of equal layer and order, so overlapping
    // ones do not swap places from frame to frame.
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
    });
    static constexpr float kNoShift[1] = {0};
    // A given list replaces the zero shift, so it must contain 0 itself for the unshifted world to
    // appear.
    std::span<const float> shifts = view.xShifts.empty() ? std::span<const float>(kNoShift) : view.xShifts;
    double time = app.time().time;
    const Camera& cam = *view.camera;
    auto cw = [&](Vector2 w) { return worldToWindow(cam, w, view.screen); };

    for (const Item& it : items_) {
        const SpriteRenderer& r = *it.renderer;
        const Transform& tr = r.transform();
        // Mapping the origin and two unit points captures rotation, scale and all parents in three
        // vectors; the camera then turns them into pixel axes for each shift.
        Vector2 o = tr.TransformPoint({0, 0, 0});
        Vector2 ax = Vector2(tr.TransformPoint({1, 0, 0})) - o;
        Vector2 ay = Vector2(tr.TransformPoint({0, 1, 0})) - o;
        const float radius = it.sprite->radius * std::max(ax.magnitude(), ay.magnitude());
        for (float shift : shifts) {
            Vector2 wo = o + Vector2{shift, 0};
            Affine a{cw(wo), cw(wo + ax) - cw(wo), cw(wo + ay) - cw(wo)};
            float rpx = radius * cam.pixelsPerUnit(view.screen);
            // Culls by a circle around the pivot, sized by the longer axis, so rotation cannot
            // make a visible sprite vanish.
            if (a.origin.x + rpx < 0 || a.origin.x - rpx > view.screen.x || a.origin.y + rpx < 0 ||
                a.origin.y - rpx > view.screen.y)
                continue;
            drawSprite(r, *it.sprite, a, time, out);
            // Counts drawn copies: a sprite visible at two shifts adds two.
            ++drawnSprites_;
        }
    }

    // Particles, above the sprites.
    for (auto& [ptr, e] : emitters_) e.seen = false;
    float ppu = cam.pixelsPerUnit(view.screen);
    for (ParticleSystem* ps : systems_) {
        Emitter& e = emitters_[ps];
        if (e.system.get() != ps) {
            e = Emitter{};
            e.system = ps;
            e.look = &art_.particles(ps->gameObject().name);
            // Seeding from the object's path makes the sequence repeatable for the same object;
            // zero is replaced because xorshift cannot leave it.
            e.rng = 0x9E3779B9u ^ static_cast<uint32_t>(std::hash<std::string>{}(ps->gameObject().path()));
            if (e.rng == 0) e.rng = 1;
        }
        e.seen = true;
        updateEmitter(e, *ps, app.time().deltaTime, app.time().frameCount);
        const auto& look = *e.look;
        for (const Particle& p : e.particles) {
            // Falls from 1 at birth towards 0, fading the colour fully but the size only to 60%:
            // 0.08 units at 50 pixels per unit shrinks from 4 pixels to 2.4.
            float fade = 1.0f - p.age / p.life;
            Color c = look.color;
            c.a *= fade;
            float half = look.size * ppu * (0.6f + 0.4f * fade) * 0.5f;
            for (float shift : shifts) {
                Vector2 w = cw(p.pos + Vector2{shift, 0});
                if (w.x < -half || w.x > view.screen.x + half || w.y < -half || w.y > view.screen.y + half) continue;
                out.rect(w - Vector2{half, half}, w + Vector2{half, half}, Rgba8::from(c));
            }
        }
    }
    // A system not collected this frame loses its particles at once and starts empty if it
    // returns.
    std::erase_if(emitters_, [](const auto& kv) { return !kv.second.seen; });

    for (Text* t : worldTexts_) drawWorldText(*t, cam, view.screen, shifts, time, out);
}

void SceneDrawer::drawWorldText(const Text& t, const Camera& cam, Vector2 screen, std::span<const float> shifts,
                                double time, DrawList& out) {
    Vector2 at = t.transform().position();
    Color c = t.color;
    // Damage and money numbers float up and fade out, as their one clip does.
    if (const Animator* a = t.gameObject().GetComponentInParent<Animator>(); a && a->currentState(0).find("Count") != std::string::npos) {
        float age = static_cast<float>(time - a->stateStartTime(0));
        // After half a second the text has risen 0.45 units and is half transparent; the rise
        // stops at one second, when alpha reaches 0.
        at.y += 0.9f * std::min(age, 1.0f);
        c.a *= Mathf::Clamp01(1.0f - age);
    }
    float px = 0.32f * cam.pixelsPerUnit(screen) * std::fabs(t.transform().lossyScale().y);
    // The shadow fades with the text. Clamping first keeps the value within what a byte can hold.
    Rgba8 shadow{0, 0, 0, static_cast<uint8_t>(Mathf::Clamp01(c.a) * 180)};
    for (float shift : shifts) {
        Vector2 w = worldToWindow(cam, at + Vector2{shift, 0}, screen);
        // Only the anchor is tested, so the margins let a text whose centre has just left the
        // window keep its visible part.
        if (w.x < -200 || w.x > screen.x + 200 || w.y < -50 || w.y > screen.y + 50) continue;
        out.text(t.text, w + Vector2{1.5f, 1.5f}, px, shadow, TextAlign::Center);
        out.text(t.text, w, px, Rgba8::from(c), TextAlign::Center);
    }
}

void SceneDrawer::drawJoystick(const Joystick& j, Vector2 screen, DrawList& out) {
    float s = canvasScale(screen);
    Vector2 c = canvasToWindow(j.screenCenter, screen);
    float r = j.handleRange * s;
    bool active = j.InInteraction();
    out.ellipse(c, {r, r}, 0, Rgba8{20, 24, 32, static_cast<uint8_t>(active ? 110 : 70)}, 40);
    out.ring(c, r, std::max(2.0f, 3 * s), Rgba8{230, 235, 245, static_cast<uint8_t>(active ? 200 : 130)}, 48);
    float dz = j.DeadZone();
    if (dz > 0) out.ring(c, r * dz, std::max(1.0f, 1.5f * s), Rgba8{230, 235, 245, 70}, 32);
    Vector2 h = j.handlePosition();
    // The handle's position is a fraction of the radius with y up, hence the minus: (0, 1) puts
    // its centre at the top of the ring.
    Vector2 hc{c.x + h.x * r, c.y - h.y * r};
    float hr = r * 0.42f;
    out.ellipse(hc, {hr, hr}, 0, Rgba8{240, 244, 250, static_cast<uint8_t>(active ? 235 : 170)}, 32);
    out.ring(hc, hr, std::max(1.5f, 2 * s), Rgba8{60, 70, 90, 200}, 32);
}

void SceneDrawer::drawInterface(App& app, Vector2 screen, DrawList& out) {
    // drawWidgets appends to this list and draws it from the start, so last frame's pointers must
    // go first.
    sticks_.clear();
    drawWidgets(app, screen, out);
}

}  // namespace bw
