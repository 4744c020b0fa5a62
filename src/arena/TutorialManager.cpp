#include "arena/TutorialManager.hpp"

#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/prefs/Prefs.hpp"

namespace bw {

namespace {
struct TutorialManagerState {
    Ref<TutorialManager> instance;
};
constexpr const char* kAnalyticsTutorStep = "AnalyticsTutorStep";
}  // namespace

TutorialManager* TutorialManager::inst() {
    App* app = App::currentOrNull();
    return app ? app->state<TutorialManagerState>().instance.get() : nullptr;
}

void TutorialManager::Deserialize(const FieldReader& f) { f.read("tutorStep", tutorStep); }

void TutorialManager::Awake() { app().state<TutorialManagerState>().instance = this; }

void TutorialManager::OnDestroy() {
    auto& st = app().state<TutorialManagerState>();
    if (st.instance.get() == this) st.instance.reset();
}

void TutorialManager::TutorStep(int step) {
    if (step > kLastStep) return;
    tutorStep = step;
    closed = false;
}

void TutorialManager::SetAnalyticsTutorStep(int tutorStep) {
    App* app = App::currentOrNull();
    if (!app) return;
    Prefs& prefs = app->prefs();
    if (prefs.GetInt(kAnalyticsTutorStep, 0) < tutorStep) prefs.SetInt(kAnalyticsTutorStep, tutorStep);
}

}  // namespace bw
