#pragma once
#include <string>

#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/SceneSingleton.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/WidgetAnimation.hpp"

namespace bw {

// The arena's interface objects the match manager drives, authored on the interface canvas (a prefab the
// arena scenes place), so the canvas carries its own references wherever the manager sits. Any may be
// missing. On start it hands the controls the soldier shows itself to the manager and runs the entrance.
class MatchInterface : public Component, public SceneSingleton<MatchInterface> {
public:
    using SceneSingleton<MatchInterface>::inst;

    Ref<GameObject> pauseBtn, takeWeaponBtn, reloadWeaponBtn, reloadWeaponActiveSwitch, useSkillBtnActiveSwitch,
        useSkillBtn, shop, FadeLeft, FadeRight, veryFuncBtn, Aim, AmmoGroup, top, gameOverPanel, chat, pauseMenu,
        leftStick, rightStick;
    Ref<Image> useSkillBgImg, useSkillIconImg, veryFuncBtnSpriteRen, HP_ProgressFill, HP_ProgressFillUpper, HP_Outline,
        HP_AdditiveRed;
    Ref<WidgetAnimation> veryFuncBtnAnime, timerAnimation;
    Ref<Text> veryFuncBtnText, Ammo, AmmoMax, Money, timer;
    std::string ChangeWeaponBtnSprite = "btn_change_weapon";
    std::string HealFromShopBtnSprite = "btn_heal";
    std::string ThrowOutBtnSprite = "btn_throw_out";

    // The parents of the health bar and of the money text.
    GameObject* healthGroup() const;
    GameObject* moneyGroup() const;
    GameObject* clock() const;

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

}  // namespace bw
