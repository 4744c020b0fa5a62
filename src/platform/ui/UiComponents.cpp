/*
 * Registers the widget layer's component types, each under the name that data files use for it.
 * The type list and the name list run in the same order, so a new component goes at the same place
 * in both.
 */
#include "platform/ui/UiComponents.hpp"

#include "platform/engine/ComponentRegistry.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/CanvasGroup.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Joystick.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Toggle.hpp"
#include "platform/ui/WidgetAnimation.hpp"

namespace bw {

void registerUiComponents(ComponentRegistry& r) {
    r.addAll<Canvas, RectTransform, CanvasGroup, Image, Text, Button, Slider, Toggle, WidgetAnimation, Joystick>(
        {"Canvas", "RectTransform", "CanvasGroup", "Image", "Text", "Button", "Slider", "Toggle", "WidgetAnimation",
         "Joystick"});
}

}  // namespace bw
