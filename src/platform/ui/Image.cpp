/*
 * Loads an image's settings on top of those of Graphic and guards its fill amount. Code and scene
 * data both reach the fill through setFillAmount, so the stored value stays finite and within [0,
 * 1]. A type or method name that isn't recognised is logged and leaves the current setting.
 */
#include "platform/ui/Image.hpp"

#include <cmath>

#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"

namespace bw {

void Image::setFillAmount(float v) {
    // Tested before the clamp, which would otherwise turn infinity into a full image.
    if (!std::isfinite(v)) {
        Log::Warning("Image '{}': fill amount {} is not a number; kept {}", gameObject().name, v, fillAmount_);
        return;
    }
    fillAmount_ = Mathf::Clamp01(v);
}

void Image::Deserialize(const FieldReader& f) {
    Graphic::Deserialize(f);
    f.read("sprite", sprite);
    std::string s;
    if (f.read("imageType", s)) {
        if (s == "Simple") type = Type::Simple;
        else if (s == "Filled") type = Type::Filled;
        else Log::Warning("Image '{}': imageType must be Simple or Filled, not '{}'", gameObject().name, s);
    }
    if (f.read("fillMethod", s)) {
        if (s == "Horizontal") fillMethod = FillMethod::Horizontal;
        else if (s == "Vertical") fillMethod = FillMethod::Vertical;
        else if (s == "Radial360") fillMethod = FillMethod::Radial360;
        else Log::Warning("Image '{}': fillMethod must be Horizontal, Vertical or Radial360, not '{}'", gameObject().name, s);
    }
    f.read("fillOrigin", fillOrigin);
    // Read into a copy, so an authored amount passes the same check as one set by code.
    float amount = fillAmount_;
    if (f.read("fillAmount", amount)) setFillAmount(amount);
}

}  // namespace bw
