/*
 * Holds an on/off value and shows or hides its mark to match. setIsOn notifies on a change;
 * SetIsOnWithoutNotify only updates the mark.
 */
#include "platform/ui/Toggle.hpp"

#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"

namespace bw {

void Toggle::showMark() {
    if (GameObject* g = graphic.get()) g->SetActive(on_);
}

void Toggle::setIsOn(bool on) {
    if (on == on_) return;
    on_ = on;
    // The mark is switched before the listeners run, so they see it up to date.
    showMark();
    onValueChanged.Invoke(on_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    on_ = on;
    showMark();
}

void Toggle::Awake() {
    Selectable::Awake();
    showMark();
}

void Toggle::Deserialize(const FieldReader& f) {
    Selectable::Deserialize(f);
    // Stored directly, so loading runs no listeners; Awake then brings the mark in line.
    f.read("isOn", on_);
    GameObject* g = nullptr;
    if (f.read("graphic", g)) graphic = g;
}

}  // namespace bw
