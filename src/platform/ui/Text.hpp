#pragma once
#include <cstdint>
#include <string>

#include "platform/engine/Math.hpp"
#include "platform/ui/Graphic.hpp"

namespace bw {

// A text label, on screen or in the world (floating damage numbers, money pop-ups). Headless it keeps its
// content and colour; the client draws it. On a canvas it sits in its widget's rectangle by `alignment`,
// `fontSize` in canvas units; lines break at "\n" and size tags ("<size=29>...</size>") are markup, not
// text. The outline is the text drawn again behind itself, shifted by `outlineDistance` each way.
class Text : public Graphic {
public:
    enum class Align : uint8_t { Left, Center, Right };
    enum class VAlign : uint8_t { Upper, Middle, Lower };

    std::string text;
    float fontSize = 20;
    Align alignment = Align::Center;
    VAlign verticalAlignment = VAlign::Middle;
    bool outline = false;
    Color outlineColor{0, 0, 0, 0.5f};
    Vector2 outlineDistance{1, 1};

    void Deserialize(const FieldReader& f) override;
};

}  // namespace bw
