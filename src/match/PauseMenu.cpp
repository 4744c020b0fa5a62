/*
 * Runs the pause menu from its object's active state: OnEnable applies the paused mix and hides
 * the shop button, and OnDisable restores the normal mix. In single play the same pair sets and
 * clears the manager's freezeTime. Open and OnBackBtn therefore mainly switch the object, and
 * OnBackBtn also brings back match controls. Slider changes go straight to AudioSystem, which also
 * supplies the values shown at start.
 */
#include "match/PauseMenu.hpp"

#include "combat/TutorialSteps.hpp"

#include "audio/AudioSystem.hpp"
#include "combat/CharacterControl.hpp"
#include "progression/SaveSystem.hpp"
#include "match/GameManager.hpp"
#include "match/MatchInterface.hpp"
#include "platform/audio/AudioMixer.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/WidgetAnimation.hpp"

namespace bw {

namespace {

Button* buttonOf(const Ref<GameObject>& o) { return o ? o->GetComponent<Button>() : nullptr; }

void setShown(const Ref<GameObject>& o, bool shown) {
    if (GameObject* g = o.get()) g->SetActive(shown);
}

}  // namespace

void PauseMenu::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, normal, inMenu, gameName, masterVolumeSlider, musicVolumeSlider, masterText, musicText, langBtn,
                   leaveBtn, backBtn);
}

void PauseMenu::Awake() { SceneSingleton<PauseMenu>::bindInstance(app(), *this, this); }

void PauseMenu::OnDestroy() { SceneSingleton<PauseMenu>::unbindInstance(app(), this); }

void PauseMenu::Start() {
    showStoredVolumes();
    // Guards against adding the listeners twice, which would make one click or slider move run its
    // handler twice.
    if (wired_) return;
    wired_ = true;
    if (Slider* s = masterVolumeSlider.get()) s->onValueChanged.AddListener([this](float v) { ChangeMasterVolume(v); });
    if (Slider* s = musicVolumeSlider.get()) s->onValueChanged.AddListener([this](float v) { ChangeMusicVolume(v); });
    if (Button* b = buttonOf(backBtn)) b->onClick.AddListener([this] { OnBackBtn(); });
}

void PauseMenu::showStoredVolumes() {
    // Setting the value without notifying keeps a mere display of the stored volume from running
    // ChangeMasterVolume and storing it again.
    if (Slider* s = masterVolumeSlider.get())
        s->SetValueWithoutNotify(AudioSystem::StoredVolume(app(), AudioSystem::kMasterVolume));
    if (Slider* s = musicVolumeSlider.get())
        s->SetValueWithoutNotify(AudioSystem::StoredVolume(app(), AudioSystem::kMusicVolume));
}

void PauseMenu::Open() { gameObject().SetActive(true); }

void PauseMenu::OnEnable() {
    GameManager* gm = GameManager::inst();
    MatchInterface* ui = MatchInterface::inst();
    if (ui) setShown(ui->shop, false);
    AudioMixer::of(app()).TransitionTo(inMenu, 0.6f);
    if (gm && gm->singleplay) gm->freezeTime = true;
    if (gameName) gameName->Play();
    // Past the tutorial's last step the only way on is out of the arena.
    if (TutorialSteps* t = TutorialSteps::inst(); gm && gm->mapId == -1 && t && t->tutorStep > 6) backInert();
}

// Disables the components and hides the children but leaves the button's object itself active.
// Nothing in this class turns them on again.
void PauseMenu::backInert() {
    GameObject* back = backBtn.get();
    if (!back) return;
    for (auto& child : back->children()) child->SetActive(false);
    if (Button* b = back->GetComponent<Button>()) b->setEnabled(false);
    if (Text* t = back->GetComponent<Text>()) t->setEnabled(false);
    if (WidgetAnimation* a = back->GetComponent<WidgetAnimation>()) a->setEnabled(false);
}

void PauseMenu::OnDisable() {
    // Objects are also disabled while the application shuts down; the mixer and the manager are
    // left alone then.
    if (app().quitting()) return;
    AudioMixer::of(app()).TransitionTo(normal, 0.4f);
    if (GameManager* gm = GameManager::inst(); gm && gm->singleplay) gm->freezeTime = false;
}

void PauseMenu::OnBackBtn() {
    // Hiding the object comes first and is what ends the pause, through OnDisable. The rest only
    // restores controls, so the menu closes even when there is no manager.
    gameObject().SetActive(false);
    GameManager* gm = GameManager::inst();
    MatchInterface* ui = MatchInterface::inst();
    if (!gm) return;
    if (!gm->singleplay && ui) {
        // The shop button returns in multiplayer on maps other than 1; in single play this method
        // leaves it as it is.
        if (gm->mapId != 1) setShown(ui->shop, true);
        setShown(ui->chat, true);
    }
    // The skill button stays as it is on map -1 and under the advanced control setting.
    if (ui && gm->mapId != -1 && !SaveSystem::advancedControl()) setShown(ui->useSkillBtn, true);
    if (CharacterControl* cc = gm->myCharacterControl) cc->GoMayBeReload();
}

void PauseMenu::ChangeMasterVolume(float volume) { AudioSystem::ChangeVolume(app(), AudioSystem::kMasterVolume, volume); }

void PauseMenu::ChangeMusicVolume(float volume) { AudioSystem::ChangeVolume(app(), AudioSystem::kMusicVolume, volume); }

}  // namespace bw
