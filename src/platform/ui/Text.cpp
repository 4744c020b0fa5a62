/*
 * Loads a label's content and style on top of the colour and touch settings that Graphic reads.
 * Size and alignment are checked here, and a bad one is logged without stopping the fields after
 * it.
 */
#include "platform/ui/Text.hpp"

#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/ColorField.hpp"

namespace bw {

void Text::Deserialize(const FieldReader& f) {
    Graphic::Deserialize(f);
    f.read("text", text);
    // Read into a copy, so a size below 1 is refused and the current one stays.
    float size = fontSize;
    if (f.read("fontSize", size)) {
        if (size >= 1) fontSize = size;
        else Log::Warning("Text '{}': fontSize must be at least 1", gameObject().name);
    }
    std::string a;
    if (f.read("alignment", a)) {
        // Unity's nine anchors by name: "UpperLeft" ... "LowerRight".
        bool ok = true;
        // The name is matched in two halves: "UpperRight" sets Upper from its start and Right from
        // its end. A half that matches still applies when the other doesn't, so "UpperMiddle" sets
        // Upper, keeps the horizontal alignment and logs a warning.
        if (a.starts_with("Upper")) verticalAlignment = VAlign::Upper;
        else if (a.starts_with("Middle")) verticalAlignment = VAlign::Middle;
        else if (a.starts_with("Lower")) verticalAlignment = VAlign::Lower;
        else ok = false;
        if (a.ends_with("Left")) alignment = Align::Left;
        else if (a.ends_with("Center")) alignment = Align::Center;
        else if (a.ends_with("Right")) alignment = Align::Right;
        else ok = false;
        if (!ok) Log::Warning("Text '{}': alignment '{}' is not UpperLeft ... LowerRight", gameObject().name, a);
    }
    f.read("outline", outline);
    readColor(f, "outlineColor", outlineColor, gameObject().name);
    f.read("outlineDistance", outlineDistance);
}

}  // namespace bw
