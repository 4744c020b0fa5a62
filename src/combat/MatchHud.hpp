#pragma once
#include <cstdint>
#include <string>

#include "platform/engine/Object.hpp"
#include "platform/engine/SceneSingleton.hpp"

namespace bw {

class AudioSource;
class GameObject;
class Image;
class Joystick;

// The arena's interface objects a soldier shows, hides and colours itself, and the match's own sounds. The
// match manager provides it (MatchHud::inst()); the read-outs the interface derives from a soldier's health
// and ammunition are the manager's, fed by the soldier's events. Any reference may be missing.
class MatchHud : public SceneSingleton<MatchHud> {
public:
    Ref<Joystick> joystickLeft;
    Ref<Joystick> joystickRight;

    Ref<GameObject> takeWeaponBtn;
    Ref<GameObject> reloadWeaponBtn;
    Ref<GameObject> veryFuncBtn;
    Ref<GameObject> Aim;  // the aim marker
    // The pieces the tutorial brings in step by step (the match shows them all at once elsewhere).
    Ref<GameObject> useSkillBtn, AmmoGroup, pauseBtn, moneyGroup;
    Ref<Image> useSkillIconImg, HP_ProgressFill;
    Ref<AudioSource> audioSource;  // the manager's own sounds (money up, money spent, ...)
    std::string audioMoneyUp = "MoneyUp";
    std::string audioMoneyInvestitation = "MoneyInvestitation";
    std::string audioMoneyMiss = "MoneyMiss";
    std::string audioBulletHitTarget = "BulletHitTarget";
    std::string audioHealthUp = "HealthUp";
    std::string audioClick = "Click";

    // Plays one of the match's sounds once.
    void PlaySound(const std::string& clip);
    // The context button's mode: 1 change weapon, 2 heal from the shop, 3 throw the weapon away.
    virtual void SetVeryFuncBtn(uint8_t State) = 0;
    virtual uint8_t veryFuncBtnState() const = 0;
    // The service zone's object the soldier stands at (the eraser a weapon is thrown into).
    virtual void setObjectInView(GameObject* zone) = 0;
    // The ammunition read-out from the soldier's weapon in hand.
    virtual void UpdateAmmoUI() = 0;
    // The health bar is on screen: the interface has made its entrance.
    bool healthBarShown() const;

protected:
    MatchHud() = default;
    ~MatchHud() = default;
};

}  // namespace bw
