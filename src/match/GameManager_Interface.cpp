/*
 * Connects the local player's state to the controls and readouts on the canvas. BindInterface
 * adopts the canvas objects, attaches the button handlers, paints the current values and starts
 * UIStart, which hides everything and brings it in step by step. After that, the events subscribed
 * in subscribeInterface drive the health, ammo, money and ranking updates. Health and ammo values
 * are computed into members first and copied to the canvas only if one is bound, so they hold
 * without a canvas too.
 */
#include <algorithm>

#include "arena/TutorialManager.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/CombatEvents.hpp"
#include "combat/PlayerData.hpp"
#include "match/GameManager.hpp"
#include "match/MatchInterface.hpp"
#include "match/PauseMenu.hpp"
#include "match/TopPlayersPanel.hpp"
#include "match/UIMoney.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Joystick.hpp"
#include "platform/ui/Text.hpp"

namespace bw {

namespace {

const Color kOutlineCalm{0.4509804f, 0.8156863f, 0.9568627f, 0.1960784f};

void setShown(GameObject* o, bool shown) {
    if (o) o->SetActive(shown);
}

// The stick's picture that comes in after the stick itself (the second child of its first child).
GameObject* stickDetail(GameObject* stick) {
    GameObject* first = stick ? stick->child(0) : nullptr;
    return first ? first->child(1) : nullptr;
}

}  // namespace

// Ammo, health and money events may concern other players, so each handler compares the sender
// with the local one before it redraws. The handlers capture this, so the subscriptions kept in
// the members must not outlive the manager.
void GameManager::subscribeInterface() {
    onAmmo_ = events<AmmoChanged>(app()).subscribe([this](const AmmoChanged& e) {
        if (e.soldier == myCharacterControl) UpdateAmmoUI();
    });
    onHealth_ = events<HealthChanged>(app()).subscribe([this](const HealthChanged& e) {
        if (e.soldier == myCharacterControl) UpdateHPBar();
    });
    onMoney_ = events<MoneyChanged>(app()).subscribe([this](const MoneyChanged& e) {
        if (e.player == myPlayerData) showMoney(e.money);
    });
    onRanking_ = events<RankingChanged>(app()).subscribe([this](const RankingChanged& e) { RefreshTop(e.animate); });
    // As if its back button were pressed.
    onTutorialFreeze_ = events<TutorialFreezeStarted>(app()).subscribe([this](const TutorialFreezeStarted&) {
        // Acts only when the pause menu exists and is open, so a closed menu gets no back press.
        GameObject* menu = ui_ ? ui_->pauseMenu.get() : nullptr;
        if (PauseMenu* m = menu && menu->activeSelf() ? menu->GetComponent<PauseMenu>() : nullptr) m->OnBackBtn();
    });
}

// Takes over the canvas objects but keeps references that were already set. The order matters:
// references first, then listeners on them, then the first painting, then the intro.
void GameManager::BindInterface(MatchInterface& ui) {
    // A second call with the same canvas would add every button listener twice.
    if (ui_ == &ui) return;
    ui_ = &ui;
    // The controls the soldier shows and hides itself.
    if (!takeWeaponBtn) takeWeaponBtn = ui.takeWeaponBtn;
    if (!reloadWeaponBtn) reloadWeaponBtn = ui.reloadWeaponBtn;
    if (!veryFuncBtn) veryFuncBtn = ui.veryFuncBtn;
    if (!Aim) Aim = ui.Aim;
    if (!useSkillBtn) useSkillBtn = ui.useSkillBtn;
    if (!AmmoGroup) AmmoGroup = ui.AmmoGroup;
    if (!pauseBtn) pauseBtn = ui.pauseBtn;
    if (!moneyGroup) moneyGroup = ui.moneyGroup();
    if (!useSkillIconImg) useSkillIconImg = ui.useSkillIconImg;
    if (!HP_ProgressFill) HP_ProgressFill = ui.HP_ProgressFill;
    // The clock and what the leave walk hides live on the canvas too.
    if (ui.timer) {
        // Unlike the references above, the clock always comes from the new canvas when it has one.
        timer = ui.timer;
        timerAnimation = ui.timerAnimation;
    }
    auto take = [](Ref<GameObject>& mine, GameObject* theirs) {
        if (!mine && theirs) mine = theirs;
    };
    take(topPlayers, ui.top.get());
    take(chatObj, ui.chat.get());
    take(leftJoystickObj, ui.leftStick.get());
    take(rightJoystickObj, ui.rightStick.get());
    if (PauseMenu* menu = ui.pauseMenu ? ui.pauseMenu->GetComponent<PauseMenu>() : nullptr) {
        auto objectOf = [](auto& ref) { return ref ? &ref->gameObject() : nullptr; };
        take(leaveBtn, menu->leaveBtn.get());
        take(backBtn, menu->backBtn.get());
        take(langBtn, menu->langBtn.get());
        take(masterSlider, objectOf(menu->masterVolumeSlider));
        take(masterCaption, objectOf(menu->masterText));
        take(musicSlider, objectOf(menu->musicVolumeSlider));
        take(musicCaption, objectOf(menu->musicText));
        take(gameName, objectOf(menu->gameName));
    }
    if (Button* leave = leaveBtn ? leaveBtn->GetComponent<Button>() : nullptr)
        leave->onClick.AddListener([this] { OnLeaveButton(false); });
    // The survival arena counts the player's money on its own text, the others on the shop's.
    if (ui.Money) UIMoneyPlayer = ui.Money->gameObject().GetComponent<UIMoney>();
    // The counter gets the current amount before the animation is asked for, so start and target
    // are equal.
    if (UIMoney* m = UIMoneyPlayer.get(); m && myPlayerData) {
        m->currentMoney = myPlayerData->Money();
        m->MoneyAnime(myPlayerData->Money(), false, "", false);
    }
    if (Button* pause = ui.pauseBtn ? ui.pauseBtn->GetComponent<Button>() : nullptr) {
        pause->onClick.AddListener([this] {
            // OnPause only recolours the icon; opening the menu is done by the line below.
            OnPause();
            if (MatchInterface* i = ui_.get(); i && i->pauseMenu) i->pauseMenu->SetActive(true);
        });
    }
    // The listeners go on the manager's own references, so a button assigned before binding is the
    // one that gets wired.
    if (Button* b = veryFuncBtn ? veryFuncBtn->GetComponent<Button>() : nullptr) b->onClick.AddListener([this] { OnVeryFuncBtn(); });
    if (Button* b = reloadWeaponBtn ? reloadWeaponBtn->GetComponent<Button>() : nullptr)
        b->onClick.AddListener([this] { reloadWeapon(); });
    if (Button* b = takeWeaponBtn ? takeWeaponBtn->GetComponent<Button>() : nullptr)
        b->onClick.AddListener([this] {
            // The soldier is looked up at the tap and not at binding, so it may appear or change
            // later.
            if (myCharacterControl) myCharacterControl->TakeItemClick();
        });
    // Paints the state that built up before the canvas was bound, since earlier events had nothing
    // to draw on.
    UpdateHPBar();
    UpdateAmmoUI();
    SetVeryFuncBtn(stateOfButton);
    RefreshTop(false);
    StartCoroutine(UIStart());
}

// Plays the intro of the controls. Plain pointers are held across the waits, so the canvas and its
// objects must live until it finishes.
Routine GameManager::UIStart() {
    MatchInterface* ui = ui_.get();
    if (!ui) co_return;
    // Joysticks assigned to the manager take precedence over those of the canvas.
    GameObject* left = joystickLeft ? &joystickLeft->gameObject() : ui->leftStick.get();
    GameObject* right = joystickRight ? &joystickRight->gameObject() : ui->rightStick.get();
    auto item = [](const Ref<GameObject>& r) { return r.get(); };
    // Everything starts hidden. The take and reload buttons are not shown again below, as the
    // soldier controls them.
    for (GameObject* o : {item(takeWeaponBtn), item(reloadWeaponBtn), item(ui->useSkillBtn), left, right, item(ui->pauseBtn),
                          item(ui->shop), ui->healthGroup(), ui->clock(), item(ui->AmmoGroup), ui->moneyGroup(),
                          item(ui->top), item(veryFuncBtn), item(ui->chat)})
        setShown(o, false);

    // The tutorial brings its controls in step by step itself.
    if (mapId != -1) {
        // The waits add up to about 1.03 seconds: the left stick comes at 0.15, the right one at
        // 0.35, and clock and chat last.
        co_await WaitForSeconds{0.15f};
        setShown(left, true);
        setShown(stickDetail(left), false);
        co_await WaitForSeconds{0.1f};
        setShown(stickDetail(left), true);
        co_await WaitForSeconds{0.1f};
        setShown(right, true);
        setShown(stickDetail(right), false);
        co_await WaitForSeconds{0.1f};
        setShown(stickDetail(right), true);
        setShown(veryFuncBtn.get(), true);
        setShown(ui->useSkillBtn.get(), true);
        co_await WaitForSeconds{0.15f};
        // The survival map has no shop button, so it stays hidden there.
        if (mapId != 1) setShown(ui->shop.get(), true);
        setShown(ui->moneyGroup(), true);
        co_await WaitForSeconds{0.06f};
        setShown(ui->pauseBtn.get(), true);
        co_await WaitForSeconds{0.06f};
        setShown(ui->healthGroup(), true);
        co_await WaitForSeconds{0.05f};
        setShown(ui->AmmoGroup.get(), true);
        co_await WaitForSeconds{0.06f};
        setShown(ui->top.get(), true);
        co_await WaitForSeconds{0.2f};
        setShown(ui->clock(), true);
        setShown(ui->chat.get(), true);
    } else {
        TutorialManager* tutorial = TutorialManager::inst();
        GameObject* block = tutorial ? tutorial->tutorBlock.get() : nullptr;
        // Each call moves its object to the front of its parent's children, so among siblings the
        // order ends up reversed: the reload button comes first and the left stick last of the
        // group.
        for (GameObject* o : {left, right, ui->clock(), block, ui->healthGroup(), item(ui->shop), item(ui->AmmoGroup),
                              item(ui->pauseBtn), item(ui->useSkillBtn), item(reloadWeaponBtn)})
            if (o) o->SetAsFirstSibling();
        co_await WaitForSeconds{0.15f};
        setShown(ui->pauseBtn.get(), true);
        co_await WaitForSeconds{0.1f};
        setShown(ui->healthGroup(), true);
        co_await WaitForSeconds{0.6f};
        // Fetched again because the waits above give the tutorial time to appear or go away. It is
        // told to run the step it currently stands at.
        if ((tutorial = TutorialManager::inst())) tutorial->TutorStep(tutorial->tutorStep);
        co_await WaitForSeconds{0.5f};
        setShown(left, true);
    }

    Vector2 screen = Canvas::screenSize(app());
    float c = EdgeOverlayShift(static_cast<int>(screen.x), static_cast<int>(screen.y));
    // The shift is negative and the directions are opposite, so the overlays move towards each
    // other: -0.4 moves the left one by +0.4 and the right one by -0.4.
    if (c != 0) {
        for (auto [overlay, dir] : {std::pair{ui->FadeLeft.get(), -1.0f}, std::pair{ui->FadeRight.get(), 1.0f}}) {
            if (!overlay) continue;
            Vector3 p = overlay->transform().localPosition();
            p.x += dir * c;
            overlay->transform().setLocalPosition(p);
        }
    }
}

// Smaller screens get a larger shift: 800 wide gives -0.55, 1920 gives -0.4. From 2000 wide there
// is none, except at exactly 2560 by 1440, so 2560 by 1600 gives 0.
float GameManager::EdgeOverlayShift(int width, int height) {
    if (width < 1000) return -0.55f;
    if (width < 2000 || (width == 2560 && height == 1440)) return -0.4f;
    return 0;
}

void GameManager::OnPause() {
    MatchInterface* ui = ui_.get();
    if (!ui || !ui->pauseBtn) return;
    // The pause button nests its icon as the sticks do, in the second child of the first child, so
    // the same helper finds it.
    if (GameObject* icon = stickDetail(ui->pauseBtn.get()))
        if (Image* img = icon->GetComponent<Image>()) img->color = Color::white();
}

void GameManager::UpdateAmmoUI() {
    CharacterControl* cc = myCharacterControl;
    // No soldier, or a weapon without a magazine, clears both texts instead of leaving old numbers
    // or showing zeros.
    if (!cc || cc->maxAmmoPerMagazine <= 0) {
        ammoText.clear();
        ammoMaxText.clear();
    } else {
        // A negative count is shown as 0.
        ammoText = std::to_string(std::max<int>(cc->activeAmmo(), 0));
        ammoMaxText = std::to_string(cc->activeMaxAmmo());
    }
    if (MatchInterface* ui = ui_.get()) {
        if (ui->Ammo) ui->Ammo->text = ammoText;
        if (ui->AmmoMax) ui->AmmoMax->text = ammoMaxText;
    }
}

// The main bar covers the first 300 points and the upper bar the next 200 plus extra. With 400
// points and no extra, the main bar is full and the upper one is at 100 of 200, or 0.5.
void GameManager::ShowHP(int hp, int extra) {
    // Fills are shown clamped to [0, 1], as an image fill is.
    float x = static_cast<float>(hp) / 300.0f;
    hpFill = std::clamp(x, 0.0f, 1.0f);
    // An extra of -200 would make the divisor zero, so the upper bar is simply empty then. Below
    // 300 points the result is negative and the clamp turns it into 0.
    float upper = extra + 200 != 0 ? static_cast<float>(hp - 300) / static_cast<float>(extra + 200) : 0.0f;
    hpFillUpper = std::clamp(upper, 0.0f, 1.0f);
    // The limit lies at 120 of 300 points: 119 turns the warning on, 120 does not.
    if (x < 0.4f) {
        hpAdditiveRedShown = true;
        hpAdditiveRedFill = std::clamp(x, 0.0f, 1.0f);
        // Green and blue shrink with health, so the bar gets redder: at 60 points x is 0.2 and
        // both are 0.1.
        float y = x / 2;
        hpColor = {1, y, y, 1};
        hpOutlineColor = {1, y, y, 0.6f};
        // The flag makes the music change only when the limit is crossed, not on every hit. While
        // time is frozen the mix is skipped, but the flag is still updated.
        if (!almostDead && !freezeTime) AudioSystem::MixTo(AudioSystem::Mood::AlmostDead, 1.5f);
        almostDead = true;
    } else {
        hpAdditiveRedShown = false;
        hpColor = Color::white();
        hpOutlineColor = kOutlineCalm;
        if (almostDead && !freezeTime) AudioSystem::MixTo(AudioSystem::Mood::Normal, 0.5f);
        almostDead = false;
    }
    MatchInterface* ui = ui_.get();
    if (!ui) return;
    if (Image* fill = ui->HP_ProgressFill.get()) {
        fill->setFillAmount(hpFill);
        fill->color = hpColor;
    }
    if (Image* fill = ui->HP_ProgressFillUpper.get()) fill->setFillAmount(hpFillUpper);
    if (Image* outline = ui->HP_Outline.get()) outline->color = hpOutlineColor;
    if (Image* red = ui->HP_AdditiveRed.get()) {
        red->gameObject().SetActive(hpAdditiveRedShown);
        // The fill is set only while the red layer is shown, because its value is not refreshed
        // above the limit.
        if (hpAdditiveRedShown) red->setFillAmount(hpAdditiveRedFill);
    }
}

void GameManager::UpdateHPBar() {
    CharacterControl* cc = myCharacterControl;
    // Without a soldier the bar keeps its last state, unlike the ammo texts, which are cleared.
    if (!cc) return;
    ShowHP(cc->HP(), cc->playerData ? cc->playerData->addHP : 0);
}

void GameManager::showMoney(int16_t money) {
    // Recorded even when no counter is bound, so the target follows the player's money in any
    // case.
    moneyCounterTarget = money;
    if (UIMoney* m = UIMoneyPlayer.get()) m->MoneyAnime(money, true, "", false);
}

void GameManager::RefreshTop(bool animate) {
    ++topRefreshes;
    // The panel's flag has the opposite sense, so it is inverted: animate true is passed on as
    // false.
    if (TopPlayersPanel* panel = TopPlayersPanel::inst()) panel->SetTexts(players, !animate);
}

}  // namespace bw
