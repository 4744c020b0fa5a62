#include "arena/TutorialManager.hpp"

#include "arena/Shop.hpp"
#include "audio/AudioSystem.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/MatchHud.hpp"
#include "combat/MatchState.hpp"
#include "combat/PlayerData.hpp"
#include "core/Extensions.hpp"
#include "core/LangSystem.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Joystick.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/UiClips.hpp"
#include "platform/ui/WidgetAnimation.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

namespace {

constexpr int64_t kExperiencedPlayer = 30;
constexpr float kEndAfterStep7 = 10;

void play(WidgetAnimation* a, std::string_view clip) {
    if (a) a->Play(clip);
}

void queue(WidgetAnimation* a, std::string_view clip) {
    if (a) a->PlayQueued(clip);
}

}  // namespace

void TutorialManager::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, tutorStep, tutorBlock, tutorBlockAnime, tutorBlockBGAnime, tutorCaptionBGAnime,
                   tutorCaptionAnime, tutorDescriptionAnime, tutorCaption, tutorDescription, tutorAnimeTxtOut);
}

void TutorialManager::Awake() {
    SceneSingleton<TutorialManager>::bindInstance(app(), *this, this);
    TutorialSteps::bindInstance(app(), *this, this);
}

void TutorialManager::OnDestroy() {
    SceneSingleton<TutorialManager>::unbindInstance(app(), this);
    TutorialSteps::unbindInstance(app(), this);
    if (langListener_) LangSystem::LangLoaded().RemoveListener(langListener_);
}

bool TutorialManager::onTutorialMap() const {
    MatchState* gm = MatchState::inst();
    return gm && gm->mapId == -1;
}

void TutorialManager::Start() {
    if (tutorBlock) tutorBlock->SetActive(onTutorialMap());
    if (!onTutorialMap()) return;
    // A language switch shows the step again in the new words.
    langListener_ = LangSystem::LangLoaded().AddListener([this] { TutorStep(tutorStep); });
    if (tutorBlock)
        if (GameObject* ok = tutorBlock->FindChild("Ok"))
            if (auto* b = ok->GetComponent<Button>()) Extensions::SetListener(b->onClick, [this] { OnTutorOk(); });
    TutorStep(tutorStep);
}

void TutorialManager::showTexts() {
    const lang& l = LangSystem::lng();
    size_t i = static_cast<size_t>(tutorStep);
    const auto& descriptions =
        SaveSystem::sv().advancedControl ? l.tutorDescriptionsAdvancedControl : l.tutorDescriptions;
    if (Text* t = tutorCaption.get()) t->text = i < l.tutorCaptions.size() ? l.tutorCaptions[i] : std::string();
    if (Text* t = tutorDescription.get()) t->text = i < descriptions.size() ? descriptions[i] : std::string();
}

Routine TutorialManager::textsAfterOut(int generation) {
    co_await WaitForSecondsRealtime{UiClips::length(app(), tutorAnimeTxtOut)};
    if (generation == textGeneration_) showTexts();
}

void TutorialManager::TutorStep(int step) {
    if (step > kLastStep || step < 0) return;
    tutorStep = step;
    closed = false;
    closing_ = false;
    if (tutorBlock) tutorBlock->SetActive(true);
    ++textGeneration_;
    if (step != 0) {
        play(tutorCaptionAnime.get(), "TutorOut");
        play(tutorDescriptionAnime.get(), "TutorOut");
    }
    queue(tutorCaptionAnime.get(), "TutorIn");
    queue(tutorDescriptionAnime.get(), "TutorIn");
    if (step == 0) showTexts();
    else StartCoroutine(textsAfterOut(textGeneration_));
    stage(step);
    SetAnalyticsTutorStep(step);
}

void TutorialManager::stage(int step) {
    MatchHud* hud = MatchHud::inst();
    MatchState* gm = MatchState::inst();
    WidgetAnimation* panelBG = tutorBlockBGAnime.get();
    auto show = [](Ref<GameObject>& o) {
        if (o) o->SetActive(true);
    };
    switch (step) {
        case 0: play(panelBG, "FadeInPanelBG Tutorial"); break;
        case 1:
            if (hud) show(hud->veryFuncBtn);
            break;
        case 2: play(panelBG, "FadeOutPanelBG Tutorial"); break;
        case 4:
            play(panelBG, "FadeInPanelBG Tutorial");
            if (hud && hud->joystickRight) hud->joystickRight->gameObject().SetActive(true);
            break;
        case 5: play(panelBG, "FadeInPanelBG Tutorial"); break;
        case 6:
            if (gm && gm->myCharacterControl) gm->myCharacterControl->StartCoroutine(gm->myCharacterControl->ReloadSkill(1, 0.5f, false));
            play(panelBG, "FadeInPanelBG Tutorial");
            break;
        case 7:
            StopCoroutine(endCor_);
            endCor_ = StartCoroutine(TutorEnd(kEndAfterStep7));
            if (Shop* shop = Shop::inst(); shop && shop->shopButton) shop->shopButton->SetActive(true);
            if (gm && gm->myPlayerData) gm->myPlayerData->setMoney(kMoneyAtTheShop);
            break;
        default: break;
    }
}

Routine TutorialManager::TutorEnd(float wait) {
    co_await WaitForSeconds{wait};
    if (SaveSystem::sv().rang < kExperiencedPlayer) {
        play(tutorBlockBGAnime.get(), "FadeInPanelBG Tutorial");
        if (AudioSystem* audio = AudioSystem::inst()) audio->TutorialMusicHandle(AudioSystem::MusicState::Outro);
    } else {
        TutorClose();
    }
}

void TutorialManager::TutorClose() {
    if (!tutorBlock) {
        closed = true;
        return;
    }
    if (!tutorBlock->activeSelf() || closing_) return;
    if (WidgetAnimation* c = tutorCaptionAnime.get(); c && c->isPlaying() && c->currentClip() != "idle") return;
    closing_ = true;
    queue(tutorBlockBGAnime.get(), "FadeOutPanelBG Tutorial");
    queue(tutorCaptionAnime.get(), "TutorOut");
    queue(tutorDescriptionAnime.get(), "TutorOut");
    StartCoroutine(closing());
}

Routine TutorialManager::closing() {
    co_await WaitForEndOfFrame{};
    auto busy = [this] {
        for (WidgetAnimation* a : {tutorCaptionAnime.get(), tutorBlockBGAnime.get(), tutorBlockAnime.get()})
            if (a && a->isPlaying()) return true;
        return false;
    };
    co_await WaitWhile{busy};
    if (!closing_) co_return;  // a new step came meanwhile
    closed = true;
    closing_ = false;
    if (tutorBlock) tutorBlock->SetActive(false);
}

}  // namespace bw
