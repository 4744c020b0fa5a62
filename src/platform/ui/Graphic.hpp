#pragma once
#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"
#include "platform/ui/Color.hpp"

namespace bw {

class Selectable;

// Something a canvas draws: an image or a text. `raycastTarget` graphics catch touches for the control
// they belong to (the nearest control on the object or above it); an invisible graphic (alpha 0) still
// catches them, which is how transparent touch areas are made.
class Graphic : public Component {
public:
    Color color{};
    bool raycastTarget = true;
    // Canvas units taken off each side of the rectangle for touches (negative widens it): a control that
    // shrinks while pressed keeps the touch area it had.
    struct Padding {
        float left = 0, top = 0, right = 0, bottom = 0;
    } raycastPadding;

    // The colour as drawn: `color` tinted by the state of the control that names this graphic its target.
    Color drawColor() const;
    void setTintedBy(Selectable* s);

    void Deserialize(const FieldReader& f) override;

private:
    Ref<Selectable> tintedBy_;
};

}  // namespace bw
