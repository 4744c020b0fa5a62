/*
 * Copies the match manager's state into buttons and read-outs, and turns keys and pointer clicks
 * into calls on that manager or the local soldier. layout fills buttons_ for the frame, and at,
 * handle and draw all read it, so layout has to run first for clicks to hit what is drawn. Keys
 * and clicks meet in press, which asks the scene's own button objects again instead of trusting
 * the drawn state. When canvas_ is set no button is shown, so clicks find nothing, draw returns at
 * once and the keys still work.
 */
#include "ClientHud.hpp"

#include <string>

#include "combat/CharacterControl.hpp"
#include "match/GameManager.hpp"
#include "match/MatchInterface.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/render/SceneDrawer.hpp"

namespace bw {

namespace {

// A button the scene may lack: then the key still works and nothing is drawn.
bool shownOrAbsent(const Ref<GameObject>& o, bool& draw) {
    // Two answers in one call: draw is true when the object exists and is active, the result is
    // true when a press may act. A missing object gives draw false but result true; an inactive
    // one gives false for both.
    draw = o && o->activeInHierarchy();
    return !o || draw;
}

// Null covers a missing manager, a missing soldier, and one that is not alive or not local, so
// callers test a single pointer.
CharacterControl* localSoldier(GameManager* gm) {
    CharacterControl* cc = gm ? gm->myCharacterControl : nullptr;
    return cc && cc->alive() && cc->isLocal() ? cc : nullptr;
}

}  // namespace

// Spots are given in canvas units and converted on each call, so a resized window moves and scales
// the buttons without further bookkeeping. The control scheme is kept for press, which has no
// other way to know it.
void ClientHud::layout(Vector2 screen, bool advancedControl) {
    advanced_ = advancedControl;
    canvas_ = MatchInterface::inst() != nullptr;
    GameManager* gm = GameManager::inst();
    float s = SceneDrawer::canvasScale(screen);
    auto place = [&](ButtonKind k, Vector2 canvas, float r, const char* label, const char* key, bool shown) {
        Button& b = buttons_[static_cast<size_t>(k)];
        b.shown = shown;
        b.centre = SceneDrawer::canvasToWindow(canvas, screen);
        b.radius = r * s;
        b.label = label;
        b.key = key;
    };
    bool drawReload = false, drawContext = false, drawTake = false;
    // Only the draw flags matter here, so the results are dropped. With no manager, or with the
    // arena's own canvas, the flags stay false and the buttons are hidden.
    if (gm && !canvas_) {
        shownOrAbsent(gm->reloadWeaponBtn, drawReload);
        shownOrAbsent(gm->veryFuncBtn, drawContext);
        shownOrAbsent(gm->takeWeaponBtn, drawTake);
    }
    // Modes other than 2 and 3 are labelled Swap, and so is the fallback of 1 used without a
    // manager.
    uint8_t mode = gm ? gm->stateOfButton : 1;
    const char* contextLabel = mode == 2 ? "Heal" : mode == 3 ? "Sell" : "Swap";
    place(ButtonKind::Reload, {905, 405}, 42, "Reload", "R", drawReload);
    place(ButtonKind::Context, {1185, 330}, 42, contextLabel, "F", drawContext);
    place(ButtonKind::TakeWeapon, {1020, 330}, 42, "Take", "E", drawTake);
    place(ButtonKind::Skill, {1210, 420}, 38, "Skill", "Space", gm && !canvas_ && !advancedControl && localSoldier(gm));
}

// The index returned is also the ButtonKind value, which lets handle cast it back. A point exactly
// on the rim counts as a hit, and where two circles overlap the lower kind wins.
int ClientHud::at(Vector2 p) const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].shown && Vector2::Distance(p, buttons_[i].centre) <= buttons_[i].radius) return static_cast<int>(i);
    return -1;
}

bool ClientHud::overButton(Vector2 p) const { return at(p) >= 0; }

void ClientHud::press(ButtonKind b) {
    AppScope scope(app_);
    GameManager* gm = GameManager::inst();
    if (!gm) return;
    bool draw = false;
    switch (b) {
        case ButtonKind::Reload:
            if (shownOrAbsent(gm->reloadWeaponBtn, draw)) gm->reloadWeapon();
            break;
        case ButtonKind::Context:
            if (shownOrAbsent(gm->veryFuncBtn, draw)) gm->OnVeryFuncBtn();
            break;
        case ButtonKind::Skill:
            // The skill button exists in the simple scheme; the advanced one uses stick gestures.
            if (!advanced_)
                if (CharacterControl* cc = localSoldier(gm)) cc->TryToUseSkill();
            break;
        case ButtonKind::TakeWeapon:
            // Taking needs both the scene's consent and a local soldier; with either one lacking
            // the press does nothing.
            if (shownOrAbsent(gm->takeWeaponBtn, draw))
                if (CharacterControl* cc = localSoldier(gm)) cc->TakeItemClick();
            break;
        case ButtonKind::Count: break;
    }
}

void ClientHud::handle(const InputFrame& f) {
    if (f.wasPressed(InputAction::Reload)) press(ButtonKind::Reload);
    if (f.wasPressed(InputAction::Context)) press(ButtonKind::Context);
    if (f.wasPressed(InputAction::TakeWeapon)) press(ButtonKind::TakeWeapon);
    if (f.wasPressed(InputAction::Skill)) press(ButtonKind::Skill);
    for (const UiPointer& p : f.uiPointers) {
        if (p.phase == UiPointer::Phase::Move) continue;
        if (p.phase == UiPointer::Phase::Down) {
            // A pointer that goes down beside the buttons is stored as -1, so sliding onto a
            // button and letting go there does not press it.
            downOn_[p.pointerId] = at(p.position);
            continue;
        }
        auto it = downOn_.find(p.pointerId);
        if (it == downOn_.end()) continue;
        // A click: down and up on the same button.
        if (it->second >= 0 && it->second == at(p.position)) press(static_cast<ButtonKind>(it->second));
        // Forgotten whether or not it clicked, so the next release of this pointer needs a new
        // Down first.
        downOn_.erase(it);
    }
}

void ClientHud::draw(DrawList& out, Vector2 screen) const {
    if (canvas_) return;
    GameManager* gm = GameManager::inst();
    float s = SceneDrawer::canvasScale(screen);
    if (gm) {
        // Health, top left under the key line.
        Vector2 a = SceneDrawer::canvasToWindow({24, 44}, screen);
        Vector2 size{260 * s, 18 * s};
        out.rect(a, a + size, Rgba8{12, 14, 20, 170});
        float fill = Mathf::Clamp01(gm->hpFill);
        // The fill sits 2 units inside the frame. At scale 1 with hpFill 0.5 its right edge is 2 +
        // (260 - 4) * 0.5 = 130, the middle of the 260 wide bar.
        out.rect(a + Vector2{2 * s, 2 * s}, a + Vector2{2 * s + (size.x - 4 * s) * fill, size.y - 2 * s},
                 Rgba8::from(gm->hpColor));
        // Drawn after the main fill because it covers the upper part of it, down to 45% of the
        // bar's height.
        if (gm->hpFillUpper > 0)
            out.rect(a + Vector2{2 * s, 2 * s},
                     a + Vector2{2 * s + (size.x - 4 * s) * Mathf::Clamp01(gm->hpFillUpper), size.y * 0.45f},
                     Rgba8{255, 210, 80, 230});
        if (gm->almostDead) out.ring(a + Vector2{size.x + 14 * s, size.y * 0.5f}, 7 * s, 3 * s, Rgba8{240, 60, 50, 255});
        // Ammunition, above the right stick.
        if (!gm->ammoText.empty() || !gm->ammoMaxText.empty()) {
            std::string ammo = gm->ammoText;
            if (!gm->ammoMaxText.empty()) ammo += " / " + gm->ammoMaxText;
            Vector2 p = SceneDrawer::canvasToWindow({1250, 375}, screen);
            out.text(ammo, p, 26 * s, Rgba8{245, 245, 250, 255}, TextAlign::Right);
        }
    }
    for (const Button& b : buttons_) {
        if (!b.shown) continue;
        out.ellipse(b.centre, {b.radius, b.radius}, 0, Rgba8{25, 30, 42, 190}, 32);
        // The ring scales with the window but never gets thinner than 2 pixels, so it stays
        // visible in small ones.
        out.ring(b.centre, b.radius, std::max(2.0f, 2.5f * s), Rgba8{235, 240, 250, 210}, 32);
        out.text(b.label, b.centre - Vector2{0, 7 * s}, 15 * s, Rgba8{245, 245, 250, 255}, TextAlign::Center);
        out.text(b.key, b.centre + Vector2{0, 12 * s}, 11 * s, Rgba8{180, 190, 210, 255}, TextAlign::Center);
    }
}

}  // namespace bw
