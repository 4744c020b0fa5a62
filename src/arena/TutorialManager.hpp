#pragma once
#include "combat/TutorialSteps.hpp"
#include "platform/engine/Component.hpp"
#include "platform/engine/SceneSingleton.hpp"

namespace bw {

// The in-match tutorial of an arena: it provides the step counter the soldier advances (TutorialSteps); the
// tutorial's panel and the staging of each step belong here as well and come with the tutorial itself. One
// per arena, if any.
class TutorialManager : public Component, public TutorialSteps, public SceneSingleton<TutorialManager> {
public:
    using SceneSingleton<TutorialManager>::inst;  // the current App's, or nullptr

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace bw
