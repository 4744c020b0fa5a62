#pragma once
#include <string>

#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/SceneSingleton.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/WidgetAnimation.hpp"

namespace bw {

// The arena's pause menu (one per arena): the two volume sliders, the language button, leave and back.
// Showing its object opens it (the mix moves to the menu's snapshot, single play stops its clock); hiding
// it closes it.
class PauseMenu : public Component, public SceneSingleton<PauseMenu> {
public:
    using SceneSingleton<PauseMenu>::inst;

    std::string normal = "normal", inMenu = "inMenu";  // mixer snapshots
    Ref<WidgetAnimation> gameName;
    Ref<Slider> masterVolumeSlider, musicVolumeSlider;
    Ref<Text> masterText, musicText;
    Ref<GameObject> langBtn, leaveBtn, backBtn;

    void OnBackBtn();
    // Mixer parameter and stored setting "MasterVolume" / "MusicVolume": 20·log10(v) dB, v in [0.0001, 1].
    void ChangeMasterVolume(float volume);
    void ChangeMusicVolume(float volume);
    // Shows the menu (the pause button).
    void Open();

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void showStoredVolumes();
    // The back button does nothing and shows nothing.
    void backInert();
    bool wired_ = false;
};

}  // namespace bw
