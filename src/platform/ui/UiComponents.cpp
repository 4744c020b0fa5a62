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
    r.add<Canvas>("Canvas");
    r.add<RectTransform>("RectTransform");
    r.add<CanvasGroup>("CanvasGroup");
    r.add<Image>("Image");
    r.add<Text>("Text");
    r.add<Button>("Button");
    r.add<Slider>("Slider");
    r.add<Toggle>("Toggle");
    r.add<WidgetAnimation>("WidgetAnimation");
    r.add<Joystick>("Joystick");
}

}  // namespace bw
