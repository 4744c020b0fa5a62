/*
 * Tracks a press on a control and derives its state and tint. pointerDown opens the press,
 * pointerDrag passes movement on, and pointerUp closes it and may call OnClick; subclasses add
 * their behaviour in the On... hooks. The state is worked out on demand from the control's flag,
 * the canvas groups and `pressed_`, so the target graphic, which asks for stateColor, needs no
 * update when a group changes.
 */
#include "platform/ui/Selectable.hpp"

#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/ui/CanvasGroup.hpp"
#include "platform/ui/ColorField.hpp"
#include "platform/ui/Graphic.hpp"

namespace bw {

void Selectable::setInteractable(bool on) {
    interactable_ = on;
    if (!on) cancelPress();
}

bool Selectable::IsInteractable() const { return interactable_ && CanvasGroup::effectOn(gameObject()).interactable; }

Selectable::State Selectable::currentState() const {
    // Disabled wins over a held press. A group that locks the control leaves `pressed_` set, so
    // unlocking it during the hold shows Pressed again.
    if (!IsInteractable()) return State::Disabled;
    return pressed_ ? State::Pressed : State::Normal;
}

Color Selectable::stateColor() const {
    switch (currentState()) {
        case State::Pressed: return pressedColor;
        case State::Disabled: return disabledColor;
        case State::Normal: break;
    }
    return normalColor;
}

void Selectable::setTargetGraphic(Graphic* g) {
    // The old graphic is released first, or it would go on taking this control's tint. This order
    // also lets the same graphic be set again and end up linked.
    if (Graphic* old = target_.get()) old->setTintedBy(nullptr);
    target_ = g;
    if (g) g->setTintedBy(this);
}

bool Selectable::pointerDown(Vector2 p, const UiRect& rect) {
    if (!isActiveAndEnabled() || !IsInteractable()) return false;
    pressed_ = true;
    OnPressed(p, rect);
    return true;
}

void Selectable::pointerDrag(Vector2 p, const UiRect& rect) {
    // Needs a press that was accepted here, so a finger sliding in from elsewhere drags nothing.
    if (pressed_ && isActiveAndEnabled() && IsInteractable()) OnDragged(p, rect);
}

void Selectable::pointerUp(Vector2 /*p*/, const UiRect& /*rect*/, bool overThis) {
    if (!pressed_) return;
    // Cleared before OnClick, so click handlers already see the control as released.
    pressed_ = false;
    // Checked again: a group may have locked the control while it was held.
    if (overThis && isActiveAndEnabled() && IsInteractable()) OnClick();
}

void Selectable::cancelPress() { pressed_ = false; }

void Selectable::Awake() {
    if (!targetAuthored_ && !target_) setTargetGraphic(gameObject().GetComponent<Graphic>());
}

void Selectable::OnDisable() { cancelPress(); }

void Selectable::Deserialize(const FieldReader& f) {
    bool on = interactable_;
    if (f.read("interactable", on)) setInteractable(on);
    const std::string& who = gameObject().name;
    readColor(f, "normalColor", normalColor, who);
    readColor(f, "pressedColor", pressedColor, who);
    readColor(f, "disabledColor", disabledColor, who);
    Graphic* g = nullptr;
    if (f.readComponent("targetGraphic", g)) {
        // Keeps Awake from replacing the scene's choice with the object's own graphic.
        targetAuthored_ = true;
        setTargetGraphic(g);
    }
}

}  // namespace bw
