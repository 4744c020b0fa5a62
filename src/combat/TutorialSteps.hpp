#pragma once
#include <string_view>

#include "platform/engine/SceneSingleton.hpp"

namespace bw {

class GameObject;

// The in-match tutorial's step counter, which the soldier's actions read and advance. The arena's tutorial
// (arena/TutorialManager) provides it with its panel and the staging of each step; soldiers reach it through
// TutorialSteps::inst(). Null outside the tutorial arena.
class TutorialSteps : public SceneSingleton<TutorialSteps> {
public:
    static constexpr int kLastStep = 7;

    int tutorStep = 0;    // 0..7; authored per arena
    bool closed = false;  // the panel was closed

    // Shows step `step`; steps above the last are ignored.
    virtual void TutorStep(int step);
    void OnTutorOk() { TutorStep(tutorStep + 1); }
    virtual void TutorClose() { closed = true; }
    // Records the highest tutorial step reached ("AnalyticsTutorStep").
    static void SetAnalyticsTutorStep(int tutorStep);
    // Moves a control under the interface group of that name, keeping its place on screen; nothing when the
    // arena has no such group.
    static void moveUnder(GameObject* control, std::string_view group);

protected:
    TutorialSteps() = default;
    virtual ~TutorialSteps() = default;
};

}  // namespace bw
