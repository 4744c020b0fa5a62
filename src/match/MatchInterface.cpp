/*
 * Collects the arena's interface references in one component and passes itself to the match
 * manager. Deserialize fills the references, Awake makes the instance reachable through inst(),
 * and Start completes the shop reference before calling BindInterface. Other code, such as the
 * pause menu, then shows and hides controls through these references.
 */
#include "match/MatchInterface.hpp"

#include "arena/Shop.hpp"
#include "match/GameManager.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Transform.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"

namespace bw {

namespace {

// Returns null for a missing component and the component's own object when its transform has no
// parent, so callers need only one null check.
GameObject* parentOf(Component* c) {
    if (!c) return nullptr;
    Transform* p = c->transform().parent();
    return p ? &p->gameObject() : &c->gameObject();
}

}  // namespace

void MatchInterface::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, pauseBtn, takeWeaponBtn, reloadWeaponBtn, reloadWeaponActiveSwitch, useSkillBtnActiveSwitch,
                   useSkillBtn, shop, FadeLeft, FadeRight, veryFuncBtn, Aim, AmmoGroup, top, gameOverPanel, chat,
                   pauseMenu, leftStick, rightStick, useSkillBgImg, useSkillIconImg, veryFuncBtnSpriteRen,
                   HP_ProgressFill, HP_ProgressFillUpper, HP_Outline, HP_AdditiveRed, veryFuncBtnAnime, timerAnimation,
                   veryFuncBtnText, Ammo, AmmoMax, Money, timer, ChangeWeaponBtnSprite, HealFromShopBtnSprite,
                   ThrowOutBtnSprite);
}

GameObject* MatchInterface::healthGroup() const { return parentOf(HP_ProgressFill.get()); }
GameObject* MatchInterface::moneyGroup() const { return parentOf(Money.get()); }
// Unlike the two groups above, this is the timer text's own object, not its parent.
GameObject* MatchInterface::clock() const { return timer ? &timer->gameObject() : nullptr; }

void MatchInterface::Awake() { SceneSingleton<MatchInterface>::bindInstance(app(), *this, this); }

void MatchInterface::OnDestroy() { SceneSingleton<MatchInterface>::unbindInstance(app(), this); }

void MatchInterface::Start() {
    // The shop is a panel of its own; its button is the interface's shop control.
    if (!shop)
        if (Shop* s = Shop::inst()) shop = s->shopButton;
    // Must follow the shop lookup, so that the manager receives an interface whose shop button is
    // already filled in.
    if (GameManager* gm = GameManager::inst()) gm->BindInterface(*this);
}

}  // namespace bw
