#pragma once
#include "platform/engine/Component.hpp"

namespace bw {

// The in-match tutorial's step counter, which the soldier's actions advance. The tutorial's panel and the
// staging of each step belong here as well and come with the tutorial itself. One per arena, if any.
class TutorialManager : public Component {
public:
    static constexpr int kLastStep = 7;

    static TutorialManager* inst();  // the current App's, or nullptr

    int tutorStep = 0;   // 0..7; authored per arena
    bool closed = false;  // the panel was closed

    // Shows step `step`; steps above the last are ignored.
    void TutorStep(int step);
    void OnTutorOk() { TutorStep(tutorStep + 1); }
    void TutorClose() { closed = true; }
    // Records the highest tutorial step reached ("AnalyticsTutorStep").
    static void SetAnalyticsTutorStep(int tutorStep);

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace bw
