#pragma once
#include <string>

#include "combat/TutorialSteps.hpp"
#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/SceneSingleton.hpp"

namespace bw {

class Text;
class WidgetAnimation;

// The in-match tutorial: a caption and a description for each of its eight steps, shown on the tutorial map,
// and the staging of the controls step by step (left stick, context button, right stick, skill, shop). The
// soldier's actions advance the steps (TutorialSteps); this panel shows them, closes, and ends the tutorial.
// One per arena, if any.
class TutorialManager : public Component, public TutorialSteps, public SceneSingleton<TutorialManager> {
public:
    using SceneSingleton<TutorialManager>::inst;  // the current App's, or nullptr

    static constexpr int16_t kMoneyAtTheShop = 148;

    Ref<GameObject> tutorBlock;
    Ref<WidgetAnimation> tutorBlockAnime, tutorBlockBGAnime, tutorCaptionBGAnime, tutorCaptionAnime,
        tutorDescriptionAnime;
    Ref<Text> tutorCaption, tutorDescription;
    std::string tutorAnimeTxtOut = "TutorOut";

    void TutorStep(int step) override;
    void TutorClose() override;
    Routine TutorEnd(float wait);

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    bool onTutorialMap() const;
    void showTexts();
    void stage(int step);
    Routine textsAfterOut(int generation);
    Routine closing();
    int langListener_ = 0;
    int textGeneration_ = 0;
    CoroutineHandle endCor_;
    bool closing_ = false;
};

}  // namespace bw
