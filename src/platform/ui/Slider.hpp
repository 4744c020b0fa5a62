#pragma once
#include "platform/engine/Object.hpp"
#include "platform/ui/Selectable.hpp"
#include "platform/ui/UnityEvent.hpp"

namespace bw {

class RectTransform;

// A value between `minValue` and `maxValue`, dragged left to right along the slider's rectangle. Every
// change of the value, by finger or by code, runs `onValueChanged` once with the new value; setting the
// value it already has runs nothing. The fill stretches from the left to the value and the handle sits on
// it (both by their anchors, as children of the slider's area).
class Slider : public Selectable {
public:
    bool wholeNumbers = false;
    UnityEventT<float> onValueChanged;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    // A range given the wrong way round is turned about; the value is clamped into it.
    void setRange(float min, float max);
    float value() const { return value_; }
    void setValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float t);

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnPressed(Vector2 p, const UiRect& rect) override;
    void OnDragged(Vector2 p, const UiRect& rect) override;

private:
    bool set(float v, bool notify);
    float clampValue(float v) const;
    void updateVisuals();

    float min_ = 0, max_ = 1, value_ = 0;
};

}  // namespace bw
