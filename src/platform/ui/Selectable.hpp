#pragma once
#include <cstdint>

#include "platform/engine/Component.hpp"
#include "platform/engine/Math.hpp"
#include "platform/engine/Object.hpp"
#include "platform/ui/Color.hpp"
#include "platform/ui/RectTransform.hpp"

namespace bw {

class Graphic;

// A control a finger can press: a button, a slider, a toggle. It is interactable when its own flag and
// every canvas group above it allow; a control that is not takes no press and shows its disabled colour.
// A press that began on it and ends over it is a click; ending elsewhere is no click. A control that is
// hidden or disabled while held lets go without a click.
class Selectable : public Component {
public:
    enum class State : uint8_t { Normal, Pressed, Disabled };

    // Tints of the target graphic per state, multiplied into its colour.
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    bool interactable() const { return interactable_; }
    void setInteractable(bool on);
    bool IsInteractable() const;
    bool isPressed() const { return pressed_; }
    State currentState() const;
    Color stateColor() const;

    // The graphic tinted by the state: the object's own image or text unless the scene names another.
    Graphic* targetGraphic() const { return target_.get(); }
    void setTargetGraphic(Graphic* g);

    // A finger in window pixels; `rect` is the control's rectangle on screen. Down returns false when the
    // control refuses the press.
    bool pointerDown(Vector2 p, const UiRect& rect);
    void pointerDrag(Vector2 p, const UiRect& rect);
    void pointerUp(Vector2 p, const UiRect& rect, bool overThis);
    // Drops a press without a click.
    void cancelPress();

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnDisable() override;
    virtual void OnPressed(Vector2 /*p*/, const UiRect& /*rect*/) {}
    virtual void OnDragged(Vector2 /*p*/, const UiRect& /*rect*/) {}
    virtual void OnClick() {}

private:
    Ref<Graphic> target_;
    bool targetAuthored_ = false;
    bool interactable_ = true;
    bool pressed_ = false;
};

}  // namespace bw
