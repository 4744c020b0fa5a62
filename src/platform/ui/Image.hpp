#pragma once
#include <cstdint>
#include <string>

#include "platform/ui/Graphic.hpp"

namespace bw {

// A picture filling its widget's rectangle: a named sprite in a colour. A filled image shows only the part
// `fillAmount` of it: horizontally from the left or right, vertically from the bottom or top, or as a
// clockwise sweep from the top (a radial cool-down). Headless it keeps what it was told.
class Image : public Graphic {
public:
    enum class Type : uint8_t { Simple, Filled };
    enum class FillMethod : uint8_t { Horizontal, Vertical, Radial360 };

    std::string sprite;
    Type type = Type::Simple;  // "imageType" in scene files, where "type" names the component
    FillMethod fillMethod = FillMethod::Horizontal;
    // Horizontal: 0 fills from the left, 1 from the right. Vertical: 0 from the bottom, 1 from the top.
    int fillOrigin = 0;

    float fillAmount() const { return fillAmount_; }
    // Clamped to [0, 1]; a value that is not a number leaves the fill as it was.
    void setFillAmount(float v);

    void Deserialize(const FieldReader& f) override;

private:
    float fillAmount_ = 1;
};

}  // namespace bw
