#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/NetMessages.hpp"
#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"
#include "platform/net/PropertyTable.hpp"
#include "platform/ui/Color.hpp"

namespace bw {

class Animator;
class CharacterControl;
class Entity;
class GameObject;
class NetView;
class Text;
struct UpgradeEffect;

// Who the player is in the match (character, nickname, rank, match score and money, kills, the bonuses of
// the character's upgrades) and the weapon objects of the soldier's body. Sits beside the soldier on every
// peer, and on player-like bots that take part in the score table (those have no soldier).
class PlayerData : public Component {
public:
    static constexpr Color kAllyLabelColor{115.0f / 255.0f, 208.0f / 255.0f, 244.0f / 255.0f, 0.8f};
    static constexpr Color kEnemyLabelColor{1.0f, 0.0896f, 0.1137f, 1.0f};

    uint8_t plChar = 1;
    std::string nickname;
    int rank = 0;
    int countOfMobsKills = 0;
    int countOfPlayersKills = 0;
    int16_t addHP = 0;
    int16_t addDamage = 0;  // percent
    // Which weapons the damage bonus applies to: 1 ids up to 5, 2 ids below 9, 3 ids 9 to 11, 4 all.
    uint8_t addDamageWithTypeGuns = 0;
    // A bot's starting money (authored as "setMoney").
    int16_t setMoneyValue = 0;

    GameObject* gun01 = nullptr;  // the hands
    GameObject* gun02 = nullptr;
    std::vector<GameObject*> guns;      // weapon objects, index id - 1
    std::vector<Animator*> gunsAnime;   // their animations
    int weaponCount = 18;               // how many "Weapons/gun" + id objects a body carries

    // The floating nickname label (made from the registry's template, in the arena's temporary group).
    Ref<GameObject> nicknameTxt;
    Animator* nicknameAnime = nullptr;
    Ref<Text> nicknameLabel;
    std::string nicknameText;
    Color nicknameColor = kEnemyLabelColor;

    CharacterControl* characterControl = nullptr;  // none for a bot
    NetView* pView = nullptr;
    float unfixedProblemTime = -1;

    int16_t Score() const { return score_; }
    void setScore(int16_t value) { score_ = value; }
    int16_t Money() const { return money_; }
    // Acts on the owner's device only: never negative; a soldier outside single play tells every peer.
    void setMoney(int value);

    // Puts weapon `gun` into the active slot and into the hand; `lastGun` -1 stands for the weapon in hand.
    void SwitchGun(int gun, bool withAmmo, int lastGun);
    // The same with the weapon in hand as the previous one, then, with `withAmmoMagazine`, a full magazine.
    // (Call it with a 16-bit id and two flags; an int id with -1 picks the form above.)
    void SwitchGun(int16_t gun, bool withAmmo, bool withAmmoMagazine);
    void SetActiveWeapons(int gun);
    // Another player in the match list is on this soldier's team.
    bool HaveATeammate() const;
    int TeamID() const;
    bool isOwner() const;
    // The character's bought upgrades (the upgrade table), applied once when the local soldier starts.
    void ApplyUpgrades(const std::vector<int>& owned);

    // "UpdatePlayerData"
    void UpdatePlayerData(std::string nickname, uint8_t plChar, int16_t addHP, float speedConst, bool armor, int rank,
                          int16_t money, int16_t plGun);
    // "UpdateMoney"
    void UpdateMoney(int16_t value);
    // "UpdateWeapon"
    void UpdateWeapon(int16_t newWeapon, int16_t lastWeapon, int16_t plGuns0, int16_t plGuns1);

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void apply(const UpgradeEffect& effect);
    void addToMatchList();
    void findWeaponObjects();
    bool ownerPresent() const;
    void showNickname();

    int16_t score_ = 0;
    int16_t money_ = 0;
    Ref<Entity> bot_;  // the enemy this bot's data sits on
    KeptProperty<int32_t> team_{PlayerProps::TeamID, 0};  // read from the owner's properties when they change
};

}  // namespace bw
