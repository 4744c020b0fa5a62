#pragma once
#include "platform/engine/Object.hpp"
#include "platform/ui/Selectable.hpp"
#include "platform/ui/UnityEvent.hpp"

namespace bw {

class GameObject;

// An on/off switch: a click flips it. Its mark (`graphic`) is shown exactly while it is on; every change
// runs `onValueChanged` once with the new state.
class Toggle : public Selectable {
public:
    UnityEventT<bool> onValueChanged;
    Ref<GameObject> graphic;

    bool isOn() const { return on_; }
    void setIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnClick() override { setIsOn(!on_); }

private:
    void showMark();
    bool on_ = false;
};

}  // namespace bw
