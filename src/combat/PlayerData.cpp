/*
 * Keeps one fighter's identity, money, weapons and name label, and keeps the copies on other
 * devices in step. Awake finds the components and registers the network calls, then Start makes
 * the label and, on the owner, applies upgrades and sends the whole record. Later changes go out
 * through setMoney and SwitchGun, each as a stored call that replaces its predecessor, and arrive
 * in the matching Update methods. Without a network view those paths act locally. Bots share the
 * class but have no CharacterControl, so they skip the soldier's parts.
 */
#include "combat/PlayerData.hpp"

#include <algorithm>
#include <cmath>

#include "combat/CharacterControl.hpp"
#include "combat/CinematicManager.hpp"
#include "combat/UpgradeTable.hpp"
#include "core/NetMessages.hpp"
#include "core/GameData.hpp"
#include "combat/MatchState.hpp"
#include "platform/engine/Events.hpp"
#include "combat/CombatEvents.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetPlayer.hpp"
#include "platform/net/NetRoom.hpp"
#include "platform/net/NetView.hpp"
#include "platform/ui/Text.hpp"
#include "progression/GPGManager.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

namespace {
constexpr std::string_view kUpdatePlayerDataCall = Calls::UpdatePlayerData;
constexpr std::string_view kUpdateMoneyCall = Calls::UpdateMoney;
constexpr std::string_view kUpdateWeaponCall = Calls::UpdateWeapon;
constexpr int16_t kStartingMoney = 40;
// Where a soldier whose owner is away is parked before being switched off.
const Vector3 kHiddenPosition{0, -7, 0};

// Takes whole numbers, so nothing is rounded: 40000 becomes 32767 with a warning.
int16_t toShort(int v) {
    if (v < -32768 || v > 32767) {
        Log::Warning("PlayerData: {} does not fit 16 bits; clamped", v);
        v = std::clamp(v, -32768, 32767);
    }
    return static_cast<int16_t>(v);
}
}  // namespace

void PlayerData::Deserialize(const FieldReader& f) {
    int v = 0;
    if (f.read("setMoney", v)) setMoneyValue = toShort(v);
    if (f.read("plChar", v)) {
        // An out-of-range character leaves plChar as it was.
        if (v >= 1 && v <= 5) plChar = static_cast<uint8_t>(v);
        else Log::Warning("PlayerData: plChar must be 1..5, not {}", v);
    }
    BW_READ_FIELDS(f, nickname, rank, weaponCount);
}

// A fighter with no network view belongs to this device, which lets offline matches and bots use
// the owner's paths.
bool PlayerData::isOwner() const { return pView == nullptr || pView->IsMine(); }

// Room-owned and offline fighters have no owner who could leave, so they count as present and
// FixedUpdate never times them out.
bool PlayerData::ownerPresent() const {
    if (!pView || pView->IsRoomView()) return true;
    NetPlayer* owner = pView->Owner();
    return owner && !owner->IsInactive();
}

// Asks the soldier, then the bot, then the owner's network properties; -1 means no team could be
// found.
int PlayerData::TeamID() const {
    if (characterControl) return characterControl->TeamID();
    if (Entity* e = bot_.get()) return e->TeamID();
    NetPlayer* owner = pView ? pView->Owner() : nullptr;
    return owner ? team_.get(owner->CustomProperties()) : -1;
}

void PlayerData::Awake() {
    pView = gameObject().GetComponent<NetView>();
    characterControl = gameObject().GetComponent<CharacterControl>();
    if (!characterControl) {  // a bot: its team is the enemy's
        bot_ = gameObject().GetComponent<Entity>();
        return;
    }
    characterControl->playerData = this;
    // Registered in Awake so that the handlers are in place before Start sends the first record.
    if (pView) {
        pView->registerCall(kUpdatePlayerDataCall, this, &PlayerData::UpdatePlayerData);
        pView->registerCall(kUpdateMoneyCall, this, &PlayerData::UpdateMoney);
        pView->registerCall(kUpdateWeaponCall, this, &PlayerData::UpdateWeapon);
    }
    MatchState* gm = MatchState::inst();
    if (isOwner()) {
        // Each later source overrides the one before: the save, then a staged scene, then map -1,
        // which always uses character 1. The range test comes last so it covers all of them.
        int chosen = SaveSystem::sv().character;
        if (CinematicManager* staged = CinematicManager::inst()) chosen = staged->localPlayerCharacter;
        if (gm && gm->mapId == -1) chosen = 1;
        if (chosen < 1 || chosen > 5) {
            Log::Warning("PlayerData: the chosen character {} is not one of 1..5; playing character 1", chosen);
            chosen = 1;
        }
        plChar = static_cast<uint8_t>(chosen);
        characterControl->plChar = plChar;
        nickname = NetClient::of(app()).NickName();
        rank = SaveSystem::sv().rank;
        if (gm) {
            gm->myCharacterControl = characterControl;
            gm->myPlayerData = this;
        }
    } else if (!ownerPresent()) {
        // A copy whose owner is already gone starts hidden; the Update calls that arrive for it
        // switch it on again.
        transform().setPosition(kHiddenPosition);
        gameObject().SetActive(false);
    }
    findWeaponObjects();
}

void PlayerData::findWeaponObjects() {
    GameObject* base = characterControl ? characterControl->currentBody() : nullptr;
    if (!base) base = &gameObject();
    gun01 = base->FindChild("Weapons/LHand");
    gun02 = base->FindChild("Weapons/RHand");
    int n = weaponCount;
    // Entry 0 of the table is empty hands and has no object, so a table of 16 gives 15 slots, for
    // gun1 to gun15. Without a table the serialized weaponCount is used.
    if (GameData* gd = GameData::inst(); gd && !gd->guns.empty()) n = static_cast<int>(gd->guns.size()) - 1;
    guns.assign(static_cast<size_t>(std::max(n, 0)), nullptr);
    gunsAnime.assign(guns.size(), nullptr);
    for (size_t i = 0; i < guns.size(); ++i) {
        // Slot i holds the object named i + 1. A body lacking that weapon leaves null, so both
        // lists may have gaps.
        guns[i] = base->FindChild("Weapons/gun" + std::to_string(i + 1));
        gunsAnime[i] = guns[i] ? guns[i]->GetComponent<Animator>() : nullptr;
    }
}

void PlayerData::Start() {
    MatchState* gm = MatchState::inst();
    GameObject* group = gm && gm->tempGroup ? gm->tempGroup : GameObject::Find("Temp");
    GameData* gd = GameData::inst();
    GameObject* label = nullptr;
    // The label lives in the arena's temporary group; an arena without one shows no labels.
    if (group && gd && gd->nicknameTxtPref)
        label = app().scenes().Instantiate(gd->nicknameTxtPref, transform().position(), 0, group);
    else if (group)
        label = GameObject::Create("Nickname", group);
    if (label) {
        label->transform().setPosition(transform().position());
        nicknameAnime = label->GetComponent<Animator>();
        if (!nicknameAnime) nicknameAnime = label->AddComponent<Animator>();
        nicknameLabel = label->GetComponent<Text>();
        if (!nicknameLabel) nicknameLabel = label->AddComponent<Text>();
        // Awake may have hidden this fighter, and its label sits in another group, so it has to be
        // hidden separately.
        label->SetActive(gameObject().activeInHierarchy());
        nicknameTxt = label;
    }

    // A bot enters the match list here because no "UpdatePlayerData" is sent for it; a soldier
    // enters when that call is handled.
    if (!characterControl) {
        setMoney(setMoneyValue);
        addToMatchList();
        showNickname();
        raiseEvent(RankingChanged{false});
        return;
    }

    CharacterControl& cc = *characterControl;
    if (isOwner()) {
        // Only a purse at or below the starting sum is set, so a larger one is kept.
        if (money_ <= kStartingMoney) {
            CinematicManager* staged = CinematicManager::inst();
            setMoney(staged ? staged->localPlayerMoney : kStartingMoney);
        }
        if (gm && gm->cachedMoney > 0) {
            // Back after a reconnection: the match goes on with what the player had (the weapon comes with the
            // entry spawn, which would otherwise hand out the starting one after it).
            setMoney(gm->cachedMoney);
            setScore(gm->cachedScore);
        }
        // Has to come before the record is sent, since the bonus health, speed and armour it
        // changes are part of that record.
        ApplyUpgrades(SaveSystem::sv().availableSkills);
        cc.speed = cc.speedConst;
        if (pView) {
            // Taking out the older stored record first leaves late joiners a single, current one.
            NetClient::of(app()).RemoveStoredCalls(*pView, kUpdatePlayerDataCall);
            pView->RPC(kUpdatePlayerDataCall, RpcTarget::AllStored, nickname, plChar, addHP, cc.speedConst, cc.armor,
                       static_cast<int32_t>(rank), money_, cc.plGun);
        } else {
            // Called directly with the same values, so an offline soldier goes through the same
            // set-up as a networked one.
            UpdatePlayerData(nickname, plChar, addHP, cc.speedConst, cc.armor, rank, money_, cc.plGun);
        }
    }
    gameObject().name = "P_" + nickname;
    // Set last, because handling the record gives health of 300 plus the bonus and would replace
    // the 200 if it ran afterwards.
    if (gm && gm->mapId == -1) {
        cc.setHP(200);
        setMoney(100);
        plChar = 1;
        cc.plChar = 1;
    }
}

// The effects are added to the current values, so a second call on the same soldier would count
// every bonus twice.
void PlayerData::ApplyUpgrades(const std::vector<int>& owned) {
    if (!characterControl) return;
    const CharacterUpgrades* rules = UpgradeTable::Of(app()).of(plChar);
    if (!rules) return;
    auto has = [&owned](int id) { return std::find(owned.begin(), owned.end(), id) != owned.end(); };
    apply(rules->always);
    for (const Upgrade& u : rules->upgrades) {
        if (!has(u.id)) continue;
        // A withOwned of 0 means no partner upgrade. The extra effect goes first, so when both set
        // the weapon kind or armour, the upgrade's own value stands.
        if (u.withOwned && has(u.withOwned)) apply(u.alsoGives);
        apply(u.gives);
    }
}

void PlayerData::apply(const UpgradeEffect& e) {
    CharacterControl& cc = *characterControl;
    // Zero means no change for the summed values, while the weapon kind and armour replace what
    // was there when the effect carries them.
    if (e.addDamage) addDamage = static_cast<int16_t>(addDamage + e.addDamage);
    if (e.kind) addDamageWithTypeGuns = *e.kind;
    if (e.addHP) addHP = static_cast<int16_t>(addHP + e.addHP);
    if (e.speedConst != 0) cc.speedConst += e.speedConst;
    if (e.multipleColldownOfSkill != 0) cc.multipleColldownOfSkill += e.multipleColldownOfSkill;
    if (e.armor) cc.armor = *e.armor;
}

// Does nothing on copies owned by another device; those change through UpdateMoney. Negative sums
// become 0, so a player who has 30 and pays 50 ends with 0.
void PlayerData::setMoney(int value) {
    if (!isOwner()) return;
    int16_t v = toShort(std::max(value, 0));
    money_ = v;
    MatchState* gm = MatchState::inst();
    if (characterControl && pView && !(gm && gm->singleplay)) {
        // Stored, so that a late joiner ranks this player by what it has now.
        NetClient::of(app()).RemoveStoredCalls(*pView, kUpdateMoneyCall);
        pView->RPC(kUpdateMoneyCall, RpcTarget::AllStored, v);
    } else {
        // No "UpdateMoney" comes back to move the ranking.
        raiseEvent(RankingChanged{true});
    }
    // Raised on both paths, and only on the owner's device.
    raiseEvent(MoneyChanged{this, v});
}

void PlayerData::UpdateMoney(int16_t value) {
    // A message shows that the owner is back, so a copy hidden for absence becomes visible again.
    // UpdatePlayerData and UpdateWeapon do the same.
    gameObject().SetActive(true);
    money_ = value;
    raiseEvent(RankingChanged{true});
}

// May be called again whenever a record arrives. A fighter is skipped if it, or another object
// with the same non-zero view id, is listed; id 0 means no view and is not compared.
void PlayerData::addToMatchList() {
    MatchState* gm = MatchState::inst();
    if (!gm) return;
    int id = pView ? pView->ViewID() : 0;
    for (PlayerData* p : gm->players) {
        if (p == this) return;
        if (id != 0 && p && p->pView && p->pView->ViewID() == id) return;
    }
    gm->players.push_back(this);
    raiseEvent(RankingChanged{false});
}

void PlayerData::UpdatePlayerData(std::string nick, uint8_t character, int16_t bonusHP, float speed, bool armor,
                                  int playerRank, int16_t money, int16_t gun) {
    gameObject().SetActive(true);
    // Both checks come before the first field is written, so a dropped record changes nothing but
    // the object's visibility.
    if (character < 1 || character > 5) {
        Log::Warning("PlayerData '{}': \"UpdatePlayerData\" with character {} dropped", gameObject().name,
                     static_cast<int>(character));
        return;
    }
    if (!std::isfinite(speed) || speed < 0) {
        Log::Warning("PlayerData '{}': \"UpdatePlayerData\" with speed {} dropped", gameObject().name, speed);
        return;
    }
    nickname = std::move(nick);
    rank = playerRank;
    plChar = character;
    addHP = bonusHP;
    // The owner keeps its own counter in step; every other copy takes what was sent.
    if (isOwner()) setMoney(money);
    else money_ = std::max<int16_t>(money, 0);
    gameObject().name = "P_" + nickname;
    if (characterControl) {
        CharacterControl& cc = *characterControl;
        cc.plChar = character;
        cc.plGun = gun;
        // A bonus of 50 gives 350 health. The sum is clamped because the bonus comes over the
        // network and adding 300 could pass the 16-bit limit.
        cc.setHP(static_cast<int16_t>(std::clamp(addHP + 300, -32768, 32767)));
        cc.speedConst = speed;
        // Character 3 walks backwards at full speed, the others at about two thirds.
        cc.multipleBackwardSpeed = character == 3 ? 1.0f : 0.67f;
        cc.armor = armor;
        // Looked up again because the record sets the character, and the earlier pointers belong
        // to the body that was current before.
        findWeaponObjects();
    }
    addToMatchList();
    if (CinematicManager::inst()) raiseEvent(RankingChanged{false});
    showNickname();
    if (characterControl)
        if (GameObject* body = characterControl->currentBody())
            if (Animator* a = body->GetComponent<Animator>()) a->Play("Idle" + std::to_string(character), 0);
}

// Puts a weapon in the active slot, tells all copies and then applies it here. A lastGun of -1
// means the weapon now in hand; another value names the one whose holster sound may be needed.
void PlayerData::SwitchGun(int gun, bool withAmmo, int lastGun) {
    CharacterControl* cc = characterControl;
    if (!cc) return;
    int previous = lastGun == -1 ? cc->plGun : lastGun;
    // The slots travel as they are after the switch, so every copy (and a late joiner) knows what is carried.
    std::array<int, 2> slots = cc->plGuns;
    // Works on a copy of the slots: with {5, 0} and the second slot active, taking 15 sends {5,
    // 15}.
    slots[cc->firstGunActive ? 0 : 1] = gun;
    auto s = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    if (pView) {
        NetClient::of(app()).RemoveStoredCalls(*pView, kUpdateWeaponCall);
        pView->RPC(kUpdateWeaponCall, RpcTarget::AllStored, s(gun), s(previous), s(slots[0]), s(slots[1]));
    } else {
        UpdateWeapon(s(gun), s(previous), s(slots[0]), s(slots[1]));
    }
    cc->applySwitchedGun(gun, withAmmo);

    // Tested after the switch, on the soldier's own slots and in either order, so it does not
    // matter which of the pair was picked up first.
    bool five = cc->plGuns[0] == 5 || cc->plGuns[1] == 5;
    bool fifteen = cc->plGuns[0] == 15 || cc->plGuns[1] == 15;
    if (five && fifteen) GPGManager::GetTheAchiv(GPGManager::achivNiceSet);
    MatchState* gm = MatchState::inst();
    if (gun == 15 && gm && gm->mapId == 14) GPGManager::GetTheAchiv(GPGManager::achivOutplay);
}

void PlayerData::SwitchGun(int16_t gun, bool withAmmo, bool withAmmoMagazine) {
    // The cast picks the overload that takes the previous weapon; with an int16_t and -1 the
    // compiler could not choose between the two.
    SwitchGun(static_cast<int>(gun), withAmmo, -1);
    if (!withAmmoMagazine || !characterControl) return;
    characterControl->activeAmmo() = characterControl->maxAmmoPerMagazine;
    raiseEvent(AmmoChanged{characterControl});
}

void PlayerData::UpdateWeapon(int16_t newWeapon, int16_t lastWeapon, int16_t plGuns0, int16_t plGuns1) {
    gameObject().SetActive(true);
    CharacterControl* cc = characterControl;
    if (!cc) return;
    GameData* gd = GameData::inst();
    // Both numbers are checked because either may index the weapon table below, depending on
    // whether a weapon is drawn or put away.
    if (gd && (!gd->hasGun(newWeapon) || !gd->hasGun(lastWeapon))) {
        Log::Warning("PlayerData '{}': \"UpdateWeapon\" names a weapon outside the table ({}, {}); dropped",
                     gameObject().name, newWeapon, lastWeapon);
        return;
    }
    // The owner's slots are left to SwitchGun, so a call that comes back late cannot undo a newer
    // choice.
    if (!isOwner()) cc->plGuns = {plGuns0, plGuns1};
    SetActiveWeapons(newWeapon);
    cc->plGun = newWeapon;
    AudioSource* impact = cc->WeaponsImpactAS.get();
    // Stopped ahead of the early returns, so a reload sound ends even when the soldier goes to
    // empty hands.
    if (AudioSource* r = cc->WeaponsReloadAS.get()) r->Stop();
    if (impact) impact->Stop();
    if (newWeapon == 0 && lastWeapon == 0) return;
    if (!impact || !gd) return;
    impact->pitch = app().random().Range(0.96f, 1.04f);
    // Going to empty hands has no new weapon to judge by, so the holster sound follows the one put
    // away.
    int byGun = newWeapon != 0 ? newWeapon : lastWeapon;
    bool pistol = gd->guns[static_cast<size_t>(byGun)].weaponCategory == WeaponCategory::Pistol;
    if (newWeapon != 0) impact->clip = pistol ? "PistolDraw" : "ARDraw";
    else impact->clip = pistol ? "PistolHolster" : "ARHolster";
    impact->Play();
}

// Sets the weapons on every body of the soldier, not just the current one, so they agree whichever
// is shown. Weapon 0 shows the two bare hands and hides each gun.
void PlayerData::SetActiveWeapons(int gun) {
    std::vector<GameObject*> bodies;
    if (characterControl) bodies = characterControl->characterGroups;
    if (bodies.empty()) bodies.push_back(&gameObject());
    for (GameObject* body : bodies) {
        if (!body) continue;
        if (GameObject* l = body->FindChild("Weapons/LHand")) l->SetActive(gun == 0);
        if (GameObject* r = body->FindChild("Weapons/RHand")) r->SetActive(gun == 0);
        GameObject* weapons = body->FindChild("Weapons");
        if (!weapons) continue;
        for (size_t i = 0; i < weapons->childCount(); ++i) {
            GameObject* w = weapons->child(i);
            // The whole name is compared, so gun1 does not also show gun15; children with other
            // names are left as they are.
            if (w->name.rfind("gun", 0) == 0) w->SetActive(w->name == "gun" + std::to_string(gun));
        }
    }
    if (characterControl) characterControl->UpdateSpriteOfSecondWeapon();
}

// Staged scenes report no teammate, even when another listed player has the same team.
bool PlayerData::HaveATeammate() const {
    MatchState* gm = MatchState::inst();
    if (!gm || CinematicManager::inst()) return false;
    int team = TeamID();
    for (PlayerData* p : gm->players)
        if (p && p != this && p->TeamID() == team) return true;
    return false;
}

void PlayerData::Update() {
    GameObject* label = nicknameTxt.get();
    if (!label) return;
    Vector3 p = transform().position();
    // A bot has no facing value, so the sign of its horizontal scale stands in for it.
    int facing = characterControl ? characterControl->facingRightInt : (transform().localScale().x < 0 ? -1 : 1);
    label->transform().setPosition({p.x + 0.05f * static_cast<float>(facing), p.y + 1.1257f, 0});
    MatchState* gm = MatchState::inst();
    PlayerData* me = gm ? gm->myPlayerData : nullptr;
    // Until the local player is known, every label gets the enemy colour.
    bool ally = me && (me == this || me->TeamID() == TeamID());
    nicknameColor = ally ? kAllyLabelColor : kEnemyLabelColor;
    if (Text* t = nicknameLabel.get()) t->color = nicknameColor;
}

void PlayerData::showNickname() {
    nicknameText = nickname;
    if (Text* t = nicknameLabel.get()) t->text = nickname;
}

// Hides a soldier whose owner has been gone too long. unfixedProblemTime holds the moment the
// absence was first seen, or -1 while none is being timed, so a return in between starts the wait
// afresh.
void PlayerData::FixedUpdate() {
    if (ownerPresent()) {
        unfixedProblemTime = -1;
        return;
    }
    float now = Time::time();
    if (unfixedProblemTime < 0) {
        unfixedProblemTime = now;
        return;
    }
    float ttl = 0;
    if (NetRoom* room = NetClient::of(app()).CurrentRoom()) ttl = static_cast<float>(room->PlayerTtl()) / 1000.0f;
    // The wait is the room's time for rejoining, at least 1 s, plus 5 s: 10000 ms gives 15 s, and
    // no room gives 6 s.
    if (now - unfixedProblemTime <= std::max(ttl, 1.0f) + 5.0f) return;
    Log::Info("SetActive off by timeout of unstable state");
    transform().setPosition(kHiddenPosition);
    unfixedProblemTime = -1;
    gameObject().SetActive(false);
}

void PlayerData::OnEnable() {
    if (GameObject* label = nicknameTxt.get()) label->SetActive(true);
}

// A soldier being destroyed (or torn down with the whole App) is already dead here and leaves its label alone;
// OnDestroy takes care of it.
void PlayerData::OnDisable() {
    if (!gameObject().life()->alive) return;
    if (GameObject* label = nicknameTxt.get()) label->SetActive(false);
}

void PlayerData::OnDestroy() {
    if (MatchState* gm = MatchState::inst()) {
        // The match keeps plain pointers, so each one to this fighter has to go before the object
        // does.
        std::erase(gm->players, this);
        if (gm->myPlayerData == this) gm->myPlayerData = nullptr;
        if (gm->myCharacterControl == characterControl && characterControl) gm->myCharacterControl = nullptr;
    }
    // The label hangs under the temporary group, not under this object, and would otherwise stay
    // in the arena.
    if (GameObject* label = nicknameTxt.get()) Destroy(label);
    if (characterControl && characterControl->playerData == this) characterControl->playerData = nullptr;
}

}  // namespace bw
