/*
 * Keeps a value within a range and lets a finger or code move it. A press or drag becomes a
 * fraction of the slider's width, setNormalizedValue maps that onto the range, and set does the
 * rest: it passes the value through clampValue, stores it, moves the fill and handle, then
 * notifies. Loading takes the silent route for the value itself.
 */
#include "platform/ui/Slider.hpp"

#include <cmath>
#include <utility>

#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/RectTransform.hpp"

namespace bw {

float Slider::clampValue(float v) const {
    v = Mathf::Clamp(v, min_, max_);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::setRange(float mn, float mx) {
    if (!std::isfinite(mn) || !std::isfinite(mx)) {
        Log::Warning("Slider '{}': range [{}, {}] is not a pair of numbers; kept [{}, {}]", gameObject().name, mn, mx,
                     min_, max_);
        return;
    }
    if (mn > mx) std::swap(mn, mx);
    min_ = mn;
    max_ = mx;
    set(value_, true);
}

bool Slider::set(float v, bool notify) {
    if (!std::isfinite(v)) {
        Log::Warning("Slider '{}': value {} is not a number; kept {}", gameObject().name, v, value_);
        return false;
    }
    float nv = clampValue(v);
    // Compared after clamping and rounding: with whole numbers and a value of 3, setting 3.2
    // changes nothing and notifies nobody.
    if (nv == value_) return false;
    value_ = nv;
    updateVisuals();
    // Runs last, so listeners find the value and the visuals up to date.
    if (notify) onValueChanged.Invoke(value_);
    return true;
}

void Slider::setValue(float v) { set(v, true); }
void Slider::SetValueWithoutNotify(float v) { set(v, false); }

// An empty range, where both ends are equal, reads as 0 instead of dividing by zero.
float Slider::normalizedValue() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f; }

void Slider::setNormalizedValue(float t) {
    if (!std::isfinite(t)) return;
    // In a range of 10 to 20, t = 0.25 sets 12.5, or 13 with whole numbers.
    setValue(min_ + (max_ - min_) * Mathf::Clamp01(t));
}

void Slider::updateVisuals() {
    float t = normalizedValue();
    if (RectTransform* f = fillRect.get()) {
        // Only the x anchors are driven; the vertical placement stays as authored.
        f->anchorMin.x = 0;
        f->anchorMax.x = t;
    }
    if (RectTransform* h = handleRect.get()) h->anchorMin.x = h->anchorMax.x = t;
}

void Slider::Awake() {
    Selectable::Awake();
    updateVisuals();
}

// A press acts as a first drag, so the value jumps to the finger at once.
void Slider::OnPressed(Vector2 p, const UiRect& rect) { OnDragged(p, rect); }

void Slider::OnDragged(Vector2 p, const UiRect& rect) {
    float w = rect.size().x;
    // On a rectangle from x = 100 to 300, a finger at 150 gives 0.25. Positions past either end
    // are clamped by setNormalizedValue.
    if (w > 0) setNormalizedValue((p.x - rect.min.x) / w);
}

void Slider::Deserialize(const FieldReader& f) {
    Selectable::Deserialize(f);
    f.read("wholeNumbers", wholeNumbers);
    float mn = min_, mx = max_;
    bool a = f.read("minValue", mn), b = f.read("maxValue", mx);
    // The range goes in before the value, which would otherwise be clamped to the old limits. With
    // just one end authored, the other keeps its current setting.
    if (a || b) setRange(mn, mx);
    float v = value_;
    if (f.read("value", v)) SetValueWithoutNotify(v);
    RectTransform* r = nullptr;
    if (f.readComponent("fillRect", r)) fillRect = r;
    if (f.readComponent("handleRect", r)) handleRect = r;
    // Needed even if the value didn't change, because set would then skip the visuals and the two
    // rectangles have only just been read.
    updateVisuals();
}

}  // namespace bw
