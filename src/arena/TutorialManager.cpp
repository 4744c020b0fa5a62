/*
 * Shows the tutorial's texts on the map with id -1 and brings the match controls in to suit each
 * step. TutorStep is the way in: it records the step, swaps the words once the old ones have
 * animated out, and has the controls staged if the interface is up. The last step starts a timer
 * that either leaves the player with the pause button alone or closes the panel. Closing waits for
 * the animations to finish, and a new step in the meantime cancels it.
 */
#include "arena/TutorialManager.hpp"

#include "arena/Shop.hpp"
#include "audio/AudioSystem.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/MatchHud.hpp"
#include "combat/MatchState.hpp"
#include "combat/PlayerData.hpp"
#include "core/GameData.hpp"
#include "core/Extensions.hpp"
#include "core/LangSystem.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Joystick.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/UiClips.hpp"
#include "platform/ui/WidgetAnimation.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

namespace {

// From this rang on, TutorEnd closes the panel by itself: 29 still gets the blocking panel, 30
// does not.
constexpr int64_t kExperiencedPlayer = 30;
constexpr float kEndAfterStep7 = 10;

void play(WidgetAnimation* a, std::string_view clip) {
    if (a) a->Play(clip);
}

void queue(WidgetAnimation* a, std::string_view clip) {
    if (a) a->PlayQueued(clip);
}

// The idle aim colour's alpha on a stick the tutorial is done with.
constexpr float kRestingStickAlpha = 0.15686275f;

void show(GameObject* o) {
    if (o) o->SetActive(true);
}

// Draws a control beneath its siblings.
void behind(GameObject* o) {
    if (o) o->SetAsFirstSibling();
}

// The second child of the first child, which is where a stick keeps its handle. A null at either
// level gives null, which the helpers above accept.
GameObject* secondGrandchild(GameObject* o) {
    GameObject* first = o ? o->child(0) : nullptr;
    return first ? first->child(1) : nullptr;
}

// The attention pulse of a control, or its end.
void pulse(GameObject* o, bool on) {
    WidgetAnimation* a = o ? o->GetComponent<WidgetAnimation>() : nullptr;
    if (!a) return;
    if (on) a->Play("AttentionPulse");
    else a->Stop();
}

void tint(GameObject* o, Color c) {
    if (Image* img = o ? o->GetComponent<Image>() : nullptr) img->color = c;
}

}  // namespace

void TutorialManager::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, tutorStep, tutorBlock, tutorBlockAnime, tutorBlockBGAnime, tutorCaptionBGAnime,
                   tutorCaptionAnime, tutorDescriptionAnime, tutorCaption, tutorDescription, tutorAnimeTxtOut);
}

// Bound under two types, so that code knowing only TutorialSteps reaches the same object.
// OnDestroy has to undo both.
void TutorialManager::Awake() {
    SceneSingleton<TutorialManager>::bindInstance(app(), *this, this);
    TutorialSteps::bindInstance(app(), *this, this);
}

void TutorialManager::OnDestroy() {
    SceneSingleton<TutorialManager>::unbindInstance(app(), this);
    TutorialSteps::unbindInstance(app(), this);
    // The listener captures this, so it must not outlive the panel. Zero means Start never added
    // one, as on other maps.
    if (langListener_) LangSystem::LangLoaded().RemoveListener(langListener_);
}

bool TutorialManager::onTutorialMap() const {
    MatchState* gm = MatchState::inst();
    return gm && gm->mapId == -1;
}

void TutorialManager::Start() {
    // On other maps the panel is hidden and nothing below is set up.
    if (tutorBlock) tutorBlock->SetActive(onTutorialMap());
    if (!onTutorialMap()) return;
    // A language switch shows the step again in the new words.
    langListener_ = LangSystem::LangLoaded().AddListener([this] { TutorStep(tutorStep); });
    if (tutorBlock)
        if (GameObject* ok = tutorBlock->FindChild("Ok"))
            if (auto* b = ok->GetComponent<Button>()) Extensions::SetListener(b->onClick, [this] { OnTutorOk(); });
    TutorStep(tutorStep);
}

// A step beyond the end of a language's list shows an empty text. The captions are shared by both
// control schemes; only the descriptions differ.
void TutorialManager::showTexts() {
    const lang& l = LangSystem::lng();
    size_t i = static_cast<size_t>(tutorStep);
    const auto& descriptions =
        SaveSystem::sv().advancedControl ? l.tutorDescriptionsAdvancedControl : l.tutorDescriptions;
    if (Text* t = tutorCaption.get()) t->text = i < l.tutorCaptions.size() ? l.tutorCaptions[i] : std::string();
    if (Text* t = tutorDescription.get()) t->text = i < descriptions.size() ? descriptions[i] : std::string();
}

// Changes the words when the out clip has had time to end, in real time, so a changed time scale
// doesn't matter. Each step raises textGeneration_: if step 2 (generation 3) arrives while step 1
// (generation 2) still waits, the older routine wakes, finds 3 and leaves the words alone.
Routine TutorialManager::textsAfterOut(int generation) {
    co_await WaitForSecondsRealtime{UiClips::length(app(), tutorAnimeTxtOut)};
    if (generation == textGeneration_) showTexts();
}

// A step outside 0 to kLastStep is ignored. The current step may be given again, as a language
// switch does; that also runs its staging again.
void TutorialManager::TutorStep(int step) {
    if (step > kLastStep || step < 0) return;
    tutorStep = step;
    closed = false;
    // Clearing this cancels a close still waiting in closing().
    closing_ = false;
    if (tutorBlock) tutorBlock->SetActive(true);
    ++textGeneration_;
    // Step 0 has no earlier words to animate out, so its texts are set at once below.
    if (step != 0) {
        play(tutorCaptionAnime.get(), "TutorOut");
        play(tutorDescriptionAnime.get(), "TutorOut");
    }
    queue(tutorCaptionAnime.get(), "TutorIn");
    queue(tutorDescriptionAnime.get(), "TutorIn");
    if (step == 0) showTexts();
    else StartCoroutine(textsAfterOut(textGeneration_));
    SetAnalyticsTutorStep(step);
    // Until the interface has made its entrance there is nothing on screen to stage.
    MatchHud* hud = MatchHud::inst();
    if (hud && hud->healthBarShown()) stage(step);
}

// Steps build on each other: each ends the pulse its predecessor began, so they are meant to run
// in order. Any control may be missing; the helpers skip nulls and the remaining staging goes on.
void TutorialManager::stage(int step) {
    MatchHud* hud = MatchHud::inst();
    MatchState* gm = MatchState::inst();
    CharacterControl* me = gm ? gm->myCharacterControl : nullptr;
    const bool advanced = SaveSystem::sv().advancedControl;
    WidgetAnimation* panelBG = tutorBlockBGAnime.get();
    GameObject* left = hud && hud->joystickLeft ? &hud->joystickLeft->gameObject() : nullptr;
    GameObject* right = hud && hud->joystickRight ? &hud->joystickRight->gameObject() : nullptr;
    GameObject* leftHandle = secondGrandchild(left);
    // The soldier's own images come first; the stick's children stand in when there is no soldier
    // or it has no such image.
    GameObject* rightBg = me && me->backgroundImgR ? me->backgroundImgR.get() : right ? right->child(0) : nullptr;
    GameObject* rightHandle = me && me->handleImgR ? me->handleImgR.get() : secondGrandchild(right);
    GameObject* skillIcon = hud && hud->useSkillIconImg ? &hud->useSkillIconImg->gameObject() : nullptr;
    GameData* gd = GameData::inst();
    const Color idleAim = gd ? gd->aimStateIdle : Color::white();
    auto rightAtRest = [&] {
        pulse(rightBg, false);
        tint(rightBg, {idleAim.r, idleAim.g, idleAim.b, kRestingStickAlpha});
        pulse(rightHandle, false);
        tint(rightHandle, Color::white());
    };
    // Stores the clip on the soldier as well as playing it. An empty name is stored as empty but
    // plays "idle".
    auto ringAnimation = [me](const std::string& clip) {
        if (!me) return;
        me->skillRingAnimation = clip;
        if (Animator* a = me->skillHandleAnimeR.get()) a->Play(clip.empty() ? std::string("idle") : clip);
    };
    switch (step) {
        case 0:
            play(panelBG, "FadeInPanelBG Tutorial");
            pulse(leftHandle, true);
            break;
        case 1:
            behind(left);
            pulse(leftHandle, false);
            tint(leftHandle, Color::white());
            if (hud) show(hud->veryFuncBtn.get());
            break;
        case 2:
            play(panelBG, "FadeOutPanelBG Tutorial");
            pulse(leftHandle, true);
            break;
        case 3: pulse(leftHandle, false); break;
        case 4:
            play(panelBG, "FadeInPanelBG Tutorial");
            show(right);
            moveUnder(right, "Canvas");
            // Steps 4 and 5 point at the two parts of the right stick in turn. Advanced control
            // begins with the background and goes on to the handle; the ordinary one begins with
            // the handle.
            pulse(advanced ? rightBg : rightHandle, true);
            if (hud) {
                show(hud->AmmoGroup.get());
                hud->UpdateAmmoUI();
            }
            break;
        case 5:
            play(panelBG, "FadeInPanelBG Tutorial");
            if (advanced) {
                pulse(rightBg, false);
                tint(rightBg, {idleAim.r, idleAim.g, idleAim.b, kRestingStickAlpha});
                pulse(rightHandle, true);
            } else {
                pulse(rightHandle, false);
                tint(rightHandle, Color::white());
                pulse(rightBg, true);
            }
            break;
        case 6:
            if (me) me->StartCoroutine(me->ReloadSkill(1, 0.5f, false));
            play(panelBG, "FadeInPanelBG Tutorial");
            if (hud) show(hud->useSkillBtn.get());
            pulse(skillIcon, true);
            ringAnimation("FadingImageSkillR_Tutorial");
            if (!advanced) behind(right);
            if (hud) {
                behind(hud->veryFuncBtn.get());
                behind(hud->takeWeaponBtn.get());
            }
            // Step 5 left either the handle or the background pulsing, depending on the control
            // scheme, so both are put to rest.
            rightAtRest();
            break;
        case 7:
            pulse(skillIcon, false);
            ringAnimation("");
            behind(right);
            if (hud && hud->pauseBtn) {
                hud->pauseBtn->SetAsLastSibling();
                pulse(secondGrandchild(hud->pauseBtn.get()), true);
            }
            // Step 7 can be staged twice, for instance after a language switch. Stopping the
            // earlier timer leaves one TutorEnd running, with its ten seconds counted afresh.
            StopCoroutine(endCor_);
            endCor_ = StartCoroutine(TutorEnd(kEndAfterStep7));
            if (Shop* shop = Shop::inst(); shop && shop->shopButton) shop->shopButton->SetActive(true);
            if (hud) show(hud->moneyGroup.get());
            if (gm && gm->myPlayerData) gm->myPlayerData->setMoney(kMoneyAtTheShop);
            break;
        default: break;
    }
}

// Ends the tutorial after the wait. A player below kExperiencedPlayer keeps the panel in front of
// the arena and has to leave through the pause button; others just have it closed.
Routine TutorialManager::TutorEnd(float wait) {
    co_await WaitForSeconds{wait};
    if (SaveSystem::sv().rang < kExperiencedPlayer) {
        play(tutorBlockBGAnime.get(), "FadeInPanelBG Tutorial");
        // The panel now takes the touches the arena would: what is left is the pause button, in front.
        if (Image* panel = tutorBlock ? tutorBlock->GetComponent<Image>() : nullptr) panel->raycastTarget = true;
        if (MatchHud* hud = MatchHud::inst(); hud && hud->pauseBtn) hud->pauseBtn->SetAsLastSibling();
        if (AudioSystem* audio = AudioSystem::inst()) audio->TutorialMusicHandle(AudioSystem::MusicState::Outro);
    } else {
        TutorClose();
    }
}

void TutorialManager::TutorClose() {
    // With no panel to animate, the tutorial counts as closed at once.
    if (!tutorBlock) {
        closed = true;
        return;
    }
    if (!tutorBlock->activeSelf() || closing_) return;
    // A caption in the middle of a clip other than "idle" makes this call do nothing. The request
    // isn't kept, so the caller has to ask again.
    if (WidgetAnimation* c = tutorCaptionAnime.get(); c && c->isPlaying() && c->currentClip() != "idle") return;
    closing_ = true;
    queue(tutorBlockBGAnime.get(), "FadeOutPanelBG Tutorial");
    queue(tutorCaptionAnime.get(), "TutorOut");
    queue(tutorDescriptionAnime.get(), "TutorOut");
    StartCoroutine(closing());
}

// Hides the panel when the queued clips are done. The description is not watched. TutorStep can
// clear closing_ during the wait, and then the panel must stay active for the new step.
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
