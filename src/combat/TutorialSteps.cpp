/*
 * Advances the tutorial's step counter, saves the furthest step in the preferences and re-parents
 * controls.
 */
#include "combat/TutorialSteps.hpp"

#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/prefs/Prefs.hpp"

namespace bw {

namespace {
constexpr const char* kAnalyticsTutorStep = "AnalyticsTutorStep";
}  // namespace

void TutorialSteps::TutorStep(int step) {
    // OnTutorOk on step 7 asks for 8, which returns here and leaves both the step and `closed` as
    // they were.
    if (step > kLastStep) return;
    tutorStep = step;
    closed = false;
}

void TutorialSteps::SetAnalyticsTutorStep(int tutorStep) {
    App* app = App::currentOrNull();
    if (!app) return;
    Prefs& prefs = app->prefs();
    // Only a higher step is written, so replaying earlier steps does not lower the record.
    if (prefs.GetInt(kAnalyticsTutorStep, 0) < tutorStep) prefs.SetInt(kAnalyticsTutorStep, tutorStep);
}

void TutorialSteps::moveUnder(GameObject* control, std::string_view group) {
    GameObject* g = control ? GameObject::Find(group) : nullptr;
    if (g && control->parent() != g) control->SetParent(g, true);
}

}  // namespace bw
