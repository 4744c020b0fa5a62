#include <algorithm>

#include "combat/CharacterControl.hpp"
#include "combat/PlayerData.hpp"
#include "core/NetMessages.hpp"
#include "match/GameManager.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/net/NetView.hpp"
#include "platform/ui/Text.hpp"

namespace bw {

void GameManager::SetVeryFuncBtn(uint8_t State) { stateOfButton = State; }

void GameManager::OnVeryFuncBtn() {
    CharacterControl* cc = myCharacterControl;
    if (!cc || !cc->isLocal()) return;
    if (cc->pView && !cc->pView->IsRoomView() && !cc->pView->Owner()) return;
    switch (stateOfButton) {
        case 1: cc->ChangeWeapon(); break;
        case 2: BuyHeal(*cc); break;
        default: break;
    }
}

void GameManager::BuyHeal(CharacterControl& cc) {
    PlayerData* pd = cc.playerData;
    if (!pd || pd->Money() < kHealPrice) {
        PlaySound(audioClick);
        return;
    }
    pd->setMoney(pd->Money() - kHealPrice);
    // Never past full health; at full health the heal is still paid for.
    int amount = std::min(kHealAmount, 300 + pd->addHP - cc.HP());
    amount = std::max(amount, 0);
    if (cc.pView) cc.pView->RPC(Calls::AddHP, RpcTarget::All, static_cast<int16_t>(amount));
    else cc.AddHP(static_cast<int16_t>(amount));
    Vector3 p = cc.transform().position();
    if (GameObject* t = GameObject::Create("HealText", tempGroup)) {
        t->transform().setPosition({p.x + static_cast<float>(cc.facingRightInt) * 0.05f, p.y + 1.2f, 0});
        Text* text = t->AddComponent<Text>();
        text->text = "+" + std::to_string(amount);
        text->color = {0.193f, 0.9121163f, 0.39f, 1};
        Destroy(t, 2.0f);
    }
    PlaySound(audioMoneyInvestitation);
    PlaySound(audioHealthUp);
}

void GameManager::reloadWeapon() {
    CharacterControl* cc = myCharacterControl;
    if (!cc) return;
    if (cc->activeAmmo() >= 0 && cc->activeMaxAmmo() > 0) cc->startReload();
}

}  // namespace bw
