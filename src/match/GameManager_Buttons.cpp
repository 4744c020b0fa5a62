/*
 * Runs the context button and the reload button of the match interface. SetVeryFuncBtn stores
 * which action the button offers and dresses it to match; a later press goes through
 * OnVeryFuncBtn, which reads that stored state and changes weapon, buys a heal or throws the gun
 * away. Saved preference keys record which hints were already used, so the button stops calling
 * for attention. On the tutorial map the heal offer freezes time, and a paid heal releases it.
 */
#include <algorithm>

#include "arena/Object.hpp"
#include "arena/TutorialManager.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/Hits.hpp"
#include "combat/WeaponPrices.hpp"
#include "combat/PlayerData.hpp"
#include "core/NetMessages.hpp"
#include "core/LangSystem.hpp"
#include "match/GameManager.hpp"
#include "match/MatchInterface.hpp"
#include "platform/engine/App.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/WidgetAnimation.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/net/NetView.hpp"
#include "platform/ui/Text.hpp"
#include "progression/DailyQuests.hpp"

namespace bw {

namespace {

// State 2 gives "Tutor-VFBtn2". The key is saved on the device, so changing its form would bring
// used hints back.
std::string tutorKey(uint8_t state) { return "Tutor-VFBtn" + std::to_string(state); }

}  // namespace

void GameManager::SetVeryFuncBtn(uint8_t State) {
    // Stored before the interface check, so a press still acts correctly when no interface is
    // bound.
    stateOfButton = State;
    MatchInterface* ui = ui_.get();
    if (!ui) return;
    Image* img = ui->veryFuncBtnSpriteRen.get();
    Text* caption = ui->veryFuncBtnText.get();
    WidgetAnimation* attention = ui->veryFuncBtnAnime.get();
    const lang& l = LangSystem::lng();
    auto show = [&](const std::string& sprite, const std::string& text) {
        if (img) img->sprite = sprite;
        if (caption) caption->text = text;
    };
    // Play is skipped while the animation runs, so setting the same state again does not restart
    // it.
    auto attend = [&](bool on) {
        if (!attention) return;
        if (on && !attention->isPlaying()) attention->Play();
        if (!on) attention->Stop();
    };
    switch (State) {
        case 1:
            show(ui->ChangeWeaponBtnSprite, l.changeWeapon);
            attend(false);
            if (img) img->color.a = 1;
            break;
        case 2:
            show(ui->HealFromShopBtnSprite, l.heal);
            if (mapId == -1) {
                if (TutorialManager* t = TutorialManager::inst(); t && t->tutorBlockBGAnime)
                    t->tutorBlockBGAnime->Play("FadeInPanelBG Tutorial");
                freezeTime = true;
                attend(true);
            } else {
                attend(!app().prefs().HasKey(tutorKey(2)));
            }
            break;
        case 3:
            show(ui->ThrowOutBtnSprite, l.throwOut);
            attend(!app().prefs().HasKey(tutorKey(3)));
            break;
        default: break;
    }
}

void GameManager::OnVeryFuncBtn() {
    CharacterControl* cc = myCharacterControl;
    if (!cc || !cc->isLocal()) return;
    if (cc->pView && !cc->pView->IsRoomView() && !cc->pView->Owner()) return;
    if (MatchInterface* ui = ui_.get()) {
        if (WidgetAnimation* a = ui->veryFuncBtnAnime.get()) a->Stop();
        if (Image* img = ui->veryFuncBtnSpriteRen.get()) img->color.a = 1;
    }
    switch (stateOfButton) {
        case 1: cc->ChangeWeapon(); break;
        case 2: BuyHeal(*cc); break;
        case 3:
            if (!ThrowOut(*cc)) {
                PlaySound(audioClick);
                // Leaving here keeps the hint key unset, so a refused throw does not count as
                // learned.
                return;
            }
            break;
        default: break;
    }
    if ((stateOfButton == 2 || stateOfButton == 3) && mapId != -1 && !app().prefs().HasKey(tutorKey(stateOfButton)))
        app().prefs().SetInt(tutorKey(stateOfButton), 1);
}

bool GameManager::ThrowOut(CharacterControl& cc) {
    auto* eraser = ObjectInVeiw ? ObjectInVeiw->GetComponentInParent<arena::Object>() : nullptr;
    // The eraser is asked last, after the cheap checks: gun 0 can never be thrown away.
    if (!eraser || cc.plGun == 0 || !eraser->ThrowOut()) return false;
    PlaySound(audioMoneyUp);
    // The eraser buys a weapon back for most of its price, for half of it when the reserve is spent.
    WeaponPrices* prices = WeaponPrices::inst();
    // Price and reserve belong to the gun in hand, so both are read before SwitchGun. A price of
    // 100 refunds 80, or 50 with no reserve.
    double price = prices ? prices->priceOf(cc.plGun) : 0;
    int16_t refund = Hits::toShort(price * (cc.activeMaxAmmo() <= 0 ? 0.5 : 0.8));
    if (PlayerData* pd = cc.playerData) {
        // The sum is made as an int and capped before narrowing: 32700 + 100 stays at 32767
        // instead of wrapping negative.
        pd->setMoney(static_cast<int16_t>(std::min(32767, pd->Money() + refund)));
        pd->SwitchGun(0, true, -1);
    }
    DailyQuests::WeaponThrownAway();
    return true;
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
    // With addHP 0, 250 health gains 50 and 120 gains the full 100. Health above the ceiling would
    // give a negative amount, which becomes 0 so a heal never hurts.
    amount = std::max(amount, 0);
    if (cc.pView) cc.pView->RPC(Calls::AddHP, RpcTarget::All, static_cast<int16_t>(amount));
    else cc.AddHP(static_cast<int16_t>(amount));
    Vector3 p = cc.transform().position();
    if (GameObject* t = GameObject::Create("HealText", tempGroup)) {
        t->transform().setPosition({p.x + static_cast<float>(cc.facingRightInt) * 0.05f, p.y + 1.2f, 0});
        Text* text = t->AddComponent<Text>();
        // Shows the health really granted, so "+0" at full health.
        text->text = "+" + std::to_string(amount);
        text->color = {0.193f, 0.9121163f, 0.39f, 1};
        Destroy(t, 2.0f);
    }
    PlaySound(audioMoneyInvestitation);
    PlaySound(audioHealthUp);
    if (mapId == -1) {
        if (TutorialManager* t = TutorialManager::inst()) t->OnTutorOk();
        freezeTime = false;
    }
}

void GameManager::reloadWeapon() {
    CharacterControl* cc = myCharacterControl;
    if (!cc) return;
    // Needs rounds in reserve; a negative loaded count also blocks the reload.
    if (cc->activeAmmo() >= 0 && cc->activeMaxAmmo() > 0) cc->startReload();
}

}  // namespace bw
