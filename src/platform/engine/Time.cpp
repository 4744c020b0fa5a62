/*
 * Answers game code's questions about time from the TimeState of the current App, and stores a
 * negative time scale as 0.
 */
#include "platform/engine/Time.hpp"

#include "platform/engine/App.hpp"

namespace bw {

TimeState& Time::state() { return App::current().time(); }
float Time::deltaTime() {
    auto& t = state();
    // Code called from both kinds of step gets the fitting length: 0.02 by default in a fixed
    // step, the frame's scaled delta otherwise.
    return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() { return state().unscaledDeltaTime; }
float Time::time() { return static_cast<float>(state().time); }
float Time::unscaledTime() { return static_cast<float>(state().unscaledTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(state().realtimeSinceStartup); }
float Time::timeScale() { return state().timeScale; }
void Time::setTimeScale(float scale) { state().timeScale = scale < 0 ? 0 : scale; }
float Time::fixedDeltaTime() { return state().fixedDeltaTime; }
int Time::frameCount() { return static_cast<int>(state().frameCount); }

}  // namespace bw
