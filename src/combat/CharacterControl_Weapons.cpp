/*
 * Keeps the soldier's two weapon slots, their magazines and reserves, and the timed reload.
 * applySwitchedGun sets up the weapon that lands in the active slot. A reload runs as a coroutine
 * on the copy that starts it, while its sound and animation go to everyone by RPC, or by a direct
 * call when there is no network view. A magazine of -1 is a marker shared by these methods: it
 * means reloading, or empty with the dry click already played, and stopReload turns it back to 0.
 */
#include <algorithm>

#include "combat/CharacterControl.hpp"
#include "combat/PlayerData.hpp"
#include "core/NetMessages.hpp"
#include "core/GameData.hpp"
#include "combat/MatchState.hpp"
#include "platform/engine/Events.hpp"
#include "combat/MatchHud.hpp"
#include "combat/CombatEvents.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/SpriteRenderer.hpp"
#include "platform/audio/AudioClips.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/net/NetView.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

namespace {
constexpr std::string_view kReloadCall = Calls::ReloadWeaponRPC;
constexpr std::string_view kSecondWeaponCall = Calls::updateSpriteOfSecondWeaponRPC;
// The magazine is refilled this long before the reload sound ends.
constexpr float kRefillBeforeEnd = 0.8f;
}  // namespace

void CharacterControl::bindWeaponCalls() {
    pView->registerCall(kReloadCall, this, &CharacterControl::ReloadWeaponRPC);
    pView->registerCall(kSecondWeaponCall, this, &CharacterControl::updateSpriteOfSecondWeaponRPC);
}

void CharacterControl::deserializeWeapons(const FieldReader& f) {
    BW_READ_FIELDS(f, gunsRecharge, secondWeaponFront, secondWeaponBack, WeaponsReloadAS, WeaponsImpactAS);
}

// Rounds per magazine by weapon id. Weapon 1 takes its count from the saved value the caller
// passes, and an id without a case keeps the magazine of the weapon before it: id 19 taken after
// id 10 keeps 30.
int16_t CharacterControl::magazineOf(int gun, int16_t previousMagazine, int16_t folderAmmo) {
    switch (gun) {
        case 0: return 0;
        case 1: return folderAmmo;
        case 2: return 33;
        case 3: return 6;
        case 4: return 10;
        case 5: return 3;
        case 6: return 25;
        case 7: return 33;
        case 8: return 25;
        case 9: return 20;
        case 10: return 30;
        case 11: return 27;
        case 12: return 5;
        case 13: return 17;
        case 14: return 10;
        case 15: return 5;
        case 16: return 100;
        case 17: return 70;
        case 18: return 7;
        default: return previousMagazine;
    }
}

// Reserve rounds handed out with a full magazine, as a multiple of it: weapon 3 gets 4 * 6 = 24,
// weapon 10 gets 3 * 30 = 90. The product is formed in int and clamped, so a magazine of 20000 for
// an id above 18 gives 32767 and not a wrapped negative number.
int16_t CharacterControl::reserveOf(int gun, int16_t magazine) {
    int m = magazine;
    int reserve = 0;
    switch (gun) {
        case 0:
        case 1: reserve = 0; break;
        case 2: reserve = m; break;
        case 3: reserve = 4 * m; break;
        case 5:
        case 15:
        case 16:
        case 18: reserve = 2 * m; break;
        default: reserve = gun > 18 ? 2 * m : 3 * m; break;
    }
    return static_cast<int16_t>(std::clamp(reserve, -32768, 32767));
}

float CharacterControl::scopeModificatorOf(int category) {
    switch (static_cast<WeaponCategory>(category)) {
        case WeaponCategory::Pistol: return 0.0f;
        case WeaponCategory::SMG: return 0.5f;
        case WeaponCategory::AR: return 1.0f;
        case WeaponCategory::SR: return 2.0f;
        case WeaponCategory::HeavySR: return 3.0f;
        case WeaponCategory::MG: return 0.95f;
        case WeaponCategory::Gauss: return 2.0f;
    }
    return 0.0f;
}

float CharacterControl::aimPosModificatorOf(int gun) {
    if (gun < 6) return 0.8f;
    if (gun <= 11) return 1.1f;
    if (gun <= 15) return 1.9f;
    return 1.1f;
}

// Reload time is the length of the weapon's reload sound, so replacing a clip also changes how
// long reloading takes. Clips start at weapon 1, hence the index shift; bare hands and ids past
// the list give 0.
float CharacterControl::reloadTimeOf(int gun) const {
    if (gun < 1 || static_cast<size_t>(gun) > gunsRecharge.size()) return 0.0f;
    return AudioClips::length(app(), gunsRecharge[static_cast<size_t>(gun) - 1]);
}

void CharacterControl::ResetWeaponSlots() {
    plGuns = {0, 0};
    maxAmmoOneGun = maxAmmoTwoGun = -1;
    firstGunActive = true;
}

void CharacterControl::applySwitchedGun(int gun, bool withAmmo) {
    plGuns[firstGunActive ? 0 : 1] = gun;
    maxAmmoPerMagazine = magazineOf(gun, maxAmmoPerMagazine, SaveSystem::sv().folderAmmo);
    if (withAmmo) {
        activeAmmo() = maxAmmoPerMagazine;
        activeMaxAmmo() = reserveOf(gun, maxAmmoPerMagazine);
        raiseEvent(AmmoChanged{this});
    } else if ((gun == 3 || gun == 4) && activeAmmo() <= 0 && playerData) {
        size_t i = static_cast<size_t>(gun) - 1;
        if (i < playerData->gunsAnime.size() && playerData->gunsAnime[i]) playerData->gunsAnime[i]->Play("NoAmmo", 0);
    }
    // Must come before GoMayBeReload: a magazine still at -1 counts there as full, while the 0
    // left by stopReload lets the button appear.
    if (isReloading) stopReload();

    const Weapon* w = gunsData && gun >= 0 && static_cast<size_t>(gun) < gunsData->size()
                          ? &(*gunsData)[static_cast<size_t>(gun)]
                          : nullptr;
    scopeModificator = w ? scopeModificatorOf(static_cast<int>(w->weaponCategory)) : 0.0f;
    aimPosModificator = aimPosModificatorOf(gun);
    GoMayBeReload();
    raiseEvent(AmmoChanged{this});
}

void CharacterControl::stopReload() {
    StopCoroutine(reloadCor);
    // AskForReloadWeapon acts on exactly 0, so a slot left at -1 could not ask for a reload again.
    if (ammoOneGun < 0) ammoOneGun = 0;
    if (ammoTwoGun < 0) ammoTwoGun = 0;
    reloadFill = 1;
    isReloading = false;
}

void CharacterControl::AskForReloadWeapon() {
    int16_t& mag = activeAmmo();
    if (mag != 0) return;
    if (activeMaxAmmo() > 0) {
        startReload();
        return;
    }
    // Everyone hears the dry click once; -1 keeps it from repeating until a refill.
    if (pView) pView->RPC(Calls::AtackOfPlayers_1, RpcTarget::All, int32_t{0}, false, false);
    else AtackOfPlayers_1(0, false, false);
    mag = -1;
}

void CharacterControl::startReload() {
    if (isReloading) return;
    reloadCor = StartCoroutine(reloadWeapon());
}

Routine CharacterControl::reloadWeapon() {
    if (plGun == 0) co_return;
    // The slot is fixed here, so the references below keep to the weapon being reloaded even if
    // firstGunActive flips during a wait.
    bool slotOne = firstGunActive;
    isReloading = true;
    MatchState* gm = MatchState::inst();
    MatchHud* hud = MatchHud::inst();
    if (gm && hud && gm->myCharacterControl == this)
        if (GameObject* b = hud->reloadWeaponBtn.get()) b->SetActive(false);
    int16_t& mag = slotOne ? ammoOneGun : ammoTwoGun;
    int16_t& reserve = slotOne ? maxAmmoOneGun : maxAmmoTwoGun;
    bool keep = mag > 0;  // a round left in the chamber stays on top of the new magazine
    mag = -1;

    if (pView) pView->RPC(kReloadCall, RpcTarget::All);
    else ReloadWeaponRPC();

    float duration = reloadTimeOf(plGun);
    float t = 0;
    reloadFill = 0;
    while (t < duration) {
        co_await WaitForFixedUpdate{};
        // A freeze stops the count of t as well as the sound, so both resume together. The pause
        // is polled in real seconds, and the audio source is fetched again afterwards since it may
        // have gone meanwhile.
        if (timeFrozenForMe()) {
            AudioSource* as = WeaponsReloadAS.get();
            if (as) as->Pause();
            while (timeFrozenForMe()) co_await WaitForSecondsRealtime{0.1f};
            if ((as = WeaponsReloadAS.get())) as->UnPause();
        }
        float step = Time::fixedDeltaTime();
        t += step;
        reloadFill += step / duration;
        // With a 2 second sound the refill comes once t passes 1.2. The -1 test lets it happen a
        // single time: with magazine 30, reserve 90 and 12 rounds left, the reserve drops to 60
        // and the magazine becomes 31.
        if (t > duration - kRefillBeforeEnd && mag == -1) {
            // A reserve smaller than one magazine (or one not counted) still fills the magazine.
            if (reserve >= maxAmmoPerMagazine) reserve = static_cast<int16_t>(reserve - maxAmmoPerMagazine);
            mag = static_cast<int16_t>(maxAmmoPerMagazine + (keep ? 1 : 0));
            raiseEvent(AmmoChanged{this});
        }
    }
    reloadFill = 1;
    isReloading = false;
}

void CharacterControl::ReloadWeaponRPC() {
    gameObject().SetActive(true);
    if (plGun < 1) return;
    size_t i = static_cast<size_t>(plGun) - 1;
    if (AudioSource* as = WeaponsReloadAS.get()) {
        const Weapon* w = gunsData && static_cast<size_t>(plGun) < gunsData->size() ? &(*gunsData)[static_cast<size_t>(plGun)] : nullptr;
        float pitch = app().random().Range(0.96f, 1.04f);
        if (w && w->typeBullet == static_cast<uint8_t>(TypeBullet::GigaGauss)) pitch -= 0.1f;
        as->pitch = pitch;
        if (i < gunsRecharge.size()) {
            as->clip = gunsRecharge[i];
            as->Play();
        }
    }
    if (playerData && i < playerData->gunsAnime.size() && playerData->gunsAnime[i])
        playerData->gunsAnime[i]->Play("reload", 0);
}

void CharacterControl::GoMayBeReload() {
    MatchState* gm = MatchState::inst();
    MatchHud* hud = MatchHud::inst();
    if (!gm || !hud || gm->myCharacterControl != this) return;
    GameObject* btn = hud->reloadWeaponBtn.get();
    if (!btn) return;
    int mag = activeAmmo();
    // A marked magazine or a finished match is treated as full, by a number too large for the test
    // below, which hides the button.
    if (mag < 0 || gm->GameOver) mag = 9999;
    // Shown when the reserve holds a whole magazine and the current one is below two thirds: of 30
    // rounds, 19 shows it and 20 does not. Bare hands, with 0 everywhere, fail the strict
    // comparison.
    bool show = activeMaxAmmo() >= maxAmmoPerMagazine &&
                static_cast<float>(mag) < static_cast<float>(maxAmmoPerMagazine) / 1.5f;
    btn->SetActive(show);
}

void CharacterControl::UpdateSpriteOfSecondWeapon() {
    if (SpriteRenderer* f = secondWeaponFront.get()) f->sprite.clear();
    if (SpriteRenderer* b = secondWeaponBack.get()) b->sprite.clear();
    // Clearing happens on whichever copy this runs, but only the local soldier announces the new
    // picture; weapon ids from 6 up go to the back holder.
    if (!isLocal()) return;
    int g = inactiveSlotGun();
    auto gun = static_cast<uint8_t>(std::clamp(g, 0, 255));
    if (pView) pView->RPC(kSecondWeaponCall, RpcTarget::All, gun, g >= 6);
    else updateSpriteOfSecondWeaponRPC(gun, g >= 6);
}

void CharacterControl::updateSpriteOfSecondWeaponRPC(uint8_t gun, bool changeWeaponBack) {
    gameObject().SetActive(true);
    if (gun == 0) return;
    GameData* gd = GameData::inst();
    if (!gd || gun > gd->spritesOfWeapons.size()) {
        Log::Warning("CharacterControl '{}': no picture of weapon {}", gameObject().name, static_cast<int>(gun));
        return;
    }
    SpriteRenderer* front = secondWeaponFront.get();
    SpriteRenderer* back = secondWeaponBack.get();
    if (front) front->sprite.clear();
    if (back) back->sprite.clear();
    SpriteRenderer* holder = changeWeaponBack ? back : front;
    if (holder) holder->sprite = gd->spritesOfWeapons[gun - 1u];
}

void CharacterControl::ChangeWeapon() {
    int left = activeSlotGun();
    firstGunActive = !firstGunActive;
    int now = activeSlotGun();
    plGun = static_cast<int16_t>(now);
    if (playerData) playerData->SwitchGun(now, false, left);
    stopAttacks();
}

void CharacterControl::stopAttacks() {
    StopCoroutine(handAtackInst);
    StopCoroutine(bulletAtackInst);
    isAtack = false;
}

void CharacterControl::TakeWeapon(int itemID) {
    // With a weapon in hand and the other slot empty, moving to the empty slot first keeps both
    // weapons; with both full, the one in hand is replaced, as applySwitchedGun writes the active
    // slot.
    if (plGun != 0 && inactiveSlotGun() == 0) ChangeWeapon();
    if (playerData) playerData->SwitchGun(itemID, true, -1);
}

}  // namespace bw
