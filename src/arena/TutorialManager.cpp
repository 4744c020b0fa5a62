#include "arena/TutorialManager.hpp"

#include "platform/engine/FieldReader.hpp"

namespace bw {

void TutorialManager::Deserialize(const FieldReader& f) { f.read("tutorStep", tutorStep); }

void TutorialManager::Awake() {
    SceneSingleton<TutorialManager>::bindInstance(app(), *this, this);
    TutorialSteps::bindInstance(app(), *this, this);
}

void TutorialManager::OnDestroy() {
    SceneSingleton<TutorialManager>::unbindInstance(app(), this);
    TutorialSteps::unbindInstance(app(), this);
}

}  // namespace bw
