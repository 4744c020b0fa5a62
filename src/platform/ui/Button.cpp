/*
 * Counts a click, then runs the `onClick` listeners, which therefore already see the new count.
 */
#include "platform/ui/Button.hpp"

namespace bw {

void Button::OnClick() {
    ++clicks_;
    onClick.Invoke();
}

}  // namespace bw
