#include "combat/MatchHud.hpp"

#include "platform/audio/AudioSource.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"

namespace bw {

void MatchHud::PlaySound(const std::string& clip) {
    if (AudioSource* as = audioSource.get()) as->PlayOneShot(clip);
}

void MatchHud::readHudFields(const FieldReader& f) {
    f.read("takeWeaponBtn", takeWeaponBtn);
    f.read("reloadWeaponBtn", reloadWeaponBtn);
    f.read("veryFuncBtn", veryFuncBtn);
    f.read("Aim", Aim);
    f.read("audioSource", audioSource);
    f.read("audioMoneyUp", audioMoneyUp);
    f.read("audioMoneyInvestitation", audioMoneyInvestitation);
    f.read("audioMoneyMiss", audioMoneyMiss);
    f.read("audioBulletHitTarget", audioBulletHitTarget);
    f.read("audioHealthUp", audioHealthUp);
    f.read("audioClick", audioClick);
}

}  // namespace bw
