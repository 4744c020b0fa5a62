#pragma once
#include "platform/ui/Selectable.hpp"
#include "platform/ui/UnityEvent.hpp"

namespace bw {

// A push button: `onClick` runs its listeners on a click.
class Button : public Selectable {
public:
    UnityEvent onClick;
    int clicks() const { return clicks_; }

protected:
    void OnClick() override;

private:
    int clicks_ = 0;
};

}  // namespace bw
