#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "combat/Entity.hpp"
#include "core/NetMessages.hpp"
#include "core/RoomMode.hpp"
#include "core/LayerMasks.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Math.hpp"
#include "platform/engine/Object.hpp"
#include "platform/net/NetStream.hpp"
#include "platform/net/PropertyTable.hpp"
#include "platform/physics2d/PhysicsTypes2D.hpp"
#include "progression/RemoteSettings.hpp"

namespace bw {

class Animator;
class AudioSource;
class CameraAnimations;
class Collider2D;
class Joystick;
class PlayerData;
class Pickup;
class SpriteRenderer;
class ParticleSystem;
struct Weapon;

// The player's soldier. It exists on every peer of the room: the owner's copy reads the sticks and is the
// authority for its position; every other copy follows what the owner streams.
//
// The implementation is split by concern: CharacterControl_Movement.cpp (creation, the frame step, walking,
// facing, following the stream), CharacterControl_Network.cpp (remote calls, the state stream, the team).
class CharacterControl : public Entity, public NetStreamObserver {
public:
    static constexpr int kDefaultLayerMaskForMove = static_cast<int>(Layers::kMovementBlockers);
    static constexpr float kJumpDistance = 3.0f;      // a remote copy further behind than this jumps
    static constexpr float kSeamDistance = 6.0f;
    static constexpr float kMaxJoystickOffsetY = 0.3375f;

    // Movement.
    float speedConst = 3.0f;  // world units per second; the character's own value comes with its identity
    float speed = 0;
    float multipleSpeed = 1;
    float multipleSpeedBuff = 1;
    float multipleBackwardSpeed = 1;
    float moveHorizontal = 0;
    float moveVertical = 0;
    Vector2 moveDirection{};
    float x = 1;  // 1 while movement along x is allowed this frame, 0 when blocked
    float y = 1;
    int16_t verticalStick = 0;  // aim angle in whole degrees, -90..90; streamed
    float verticalStickLerped = 0;
    Vector2 networkPosition{};
    bool isCanFlip = true;
    int layerMaskForMove = kDefaultLayerMaskForMove;
    Ref<Joystick> joystickLeft;
    Ref<Joystick> joystickRight;
    std::vector<GameObject*> characterGroups;  // one body per character, index plChar - 1
    std::vector<std::array<ParticleSystem*, 2>> characterGroupsParticles;

    // Shared with firing, weapons, skills and identity.
    bool isAtack = false;
    bool isAiming = false;
    bool OwnerOfFreeze = false;
    int16_t plGun = 0;
    uint8_t plChar = 1;  // the character number 1..5; set from the player's identity
    float autoAimRange = 8.5f;
    float scopeModificator = 1.0f;
    const std::vector<Weapon>* gunsData = nullptr;
    // The camera's look-ahead from the right stick, written every frame by the local soldier.
    Vector2 joystickOffset{};

    // Stick pieces found at creation (local soldier).
    Ref<GameObject> handleImgL, handleImgR, backgroundImgL, backgroundImgR, skillHandleImgR;
    Ref<GameObject> mainCamera;

    // The owner's player property "TeamID", or -1 without an owner. It cannot be written here.
    int TeamID() const override;
    void setTeamID(int value) override;

    // Turns the soldier to face the given way on every peer (a stored call, so late joiners see it too).
    void Flip(bool newFacingRight, bool ignoreRules);
    void Flip() { Flip(!facingRight, false); }
    // "Flip_RPC"
    void Flip_RPC(bool newFacingRight);

    // This copy belongs to this device.
    bool isLocal() const;

    void JoystickR_PointerDowned() {}
    void JoystickR_PointerUpped();

    // State stream: the owner writes its aim angle and position, every other copy reads them.
    void OnSerializeNetworkView(NetStream& stream, const NetMessageInfo& info) override;

    // The body of the current character, or nullptr.
    GameObject* currentBody() const;

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    bool wrapsItself() const override { return isLocal(); }
    void beforeEdgeWrap() override;
    void afterEdgeWrap(float dx) override;

private:
    void bindNetwork();
    void bindLocalControls();
    void computeSpeed();
    void followStream(float dt);
    void steer(float dt);
    void move(float dt);
    void Facing();
    void DeveloperKey();
    void GameplayTutorialTrigger();
    void pauseBodyEmitters(bool pause);
    void playBody(const std::string& state);
    void refreshStateNames();
    Animator* bodyAnimator() const;
    bool timeFrozenForMe() const;
    bool advancedControl() const;
    float sendRate() const;
    float catchUpMultiplier();
    bool probe(Vector2 direction, float length) const;

    // A remote copy's pace of catching up with its stream, read every frame.
    KeptRemoteFloat catchUp_{RemoteFloat::NetPosInterpolation_SendRateMultiplier_ChControl};

    uint8_t namesChar_ = 0;
    std::string idleState_, walkState_, walkBackwardState_;
    std::vector<GameObject*> weaponPivots_;  // each body's "Weapons", turned to the aim angle
    int downedSub_ = 0, uppedSub_ = 0;
    Ref<Joystick> subscribedStick_;
    KeptProperty<int32_t> team_{PlayerProps::TeamID, 0};  // read from the owner's properties when they change

    // Each concern below keeps its own fields and methods in its own section and .cpp file, and registers its
    // remote calls from its bind function (called by bindNetwork). Every section opens with its access.

    // ---- Weapons, ammunition and reload (CharacterControl_Weapons.cpp) ----
public:
    PlayerData* playerData = nullptr;  // set by the player data beside the soldier
    std::array<int, 2> plGuns{0, 0};   // weapon id in slot 0 and slot 1; 0 = empty
    bool firstGunActive = true;
    int16_t ammoOneGun = 0, ammoTwoGun = 0;        // magazines; -1 = emptied and waiting for a refill
    int16_t maxAmmoOneGun = 0, maxAmmoTwoGun = 0;  // reserves; -1 = not counted (shots spend nothing)
    int16_t maxAmmoPerMagazine = 0;                // magazine size of the weapon in hand
    bool isReloading = false;
    float aimPosModificator = 0.8f;
    float reloadFill = 1;  // the left stick's handle fill while a reload runs
    Ref<SpriteRenderer> secondWeaponFront, secondWeaponBack;
    std::vector<std::string> gunsRecharge;  // reload sound per weapon, index id - 1; its length is the reload time
    Ref<AudioSource> WeaponsReloadAS, WeaponsImpactAS;
    CoroutineHandle reloadCor;  // the running reload

    // The active slot's magazine and reserve.
    int16_t& activeAmmo() { return firstGunActive ? ammoOneGun : ammoTwoGun; }
    int16_t& activeMaxAmmo() { return firstGunActive ? maxAmmoOneGun : maxAmmoTwoGun; }
    int activeSlotGun() const { return plGuns[firstGunActive ? 0 : 1]; }
    int inactiveSlotGun() const { return plGuns[firstGunActive ? 1 : 0]; }
    bool hasAmmo() const { return (firstGunActive ? ammoOneGun : ammoTwoGun) > 0; }

    // Magazine and reserve of a weapon taken with ammunition; an id above 18 keeps `previousMagazine`.
    static int16_t magazineOf(int gun, int16_t previousMagazine, int16_t folderAmmo);
    static int16_t reserveOf(int gun, int16_t magazine);
    static float scopeModificatorOf(int category);
    static float aimPosModificatorOf(int gun);
    // Seconds of the weapon's reload: the length of its reload sound.
    float reloadTimeOf(int gun) const;

    void AskForReloadWeapon();
    Routine reloadWeapon();
    // Starts the reload routine and remembers it (the reload button and the automatic reload).
    void startReload();
    // Stops a running reload: a magazine left at -1 becomes 0.
    void stopReload();
    void GoMayBeReload();
    void UpdateSpriteOfSecondWeapon();
    // The context button's weapon change: the other slot comes into the hand, its counters with it.
    void ChangeWeapon();
    // Takes a pick-up's weapon: armed with the other slot empty, the weapon in hand goes to that slot first.
    void TakeWeapon(int itemID);
    // A fresh start at spawn: both slots empty, reserves not counted, slot 0 active.
    void ResetWeaponSlots();
    // Counters and modifiers after the player data switched `gun` into the active slot.
    void applySwitchedGun(int gun, bool withAmmo);
    // A weapon change stops a running shot or punch.
    void stopAttacks();

    // "ReloadWeaponRPC"
    void ReloadWeaponRPC();
    // "updateSpriteOfSecondWeaponRPC"
    void updateSpriteOfSecondWeaponRPC(uint8_t gun, bool changeWeaponBack);

private:
    void bindWeaponCalls();
    void deserializeWeapons(const FieldReader& f);

    // ---- Aiming, firing and punching (CharacterControl_Firing.cpp) ----
public:
    Ref<Entity> target;  // the self-aim target
    // Muzzle and shell-ejection points of each weapon (index id - 1), in the space of the body's weapon pivot,
    // so that they turn with the aim and mirror with the facing.
    std::vector<Vector2> gunPoints;
    std::vector<Vector2> gunShellPoints;
    Ref<GameObject> FlashPos;                  // the muzzle flash, with its own animation
    std::vector<ParticleSystem*> BulletShellPS;  // shell emitters, index bullet kind - 1
    Ref<GameObject> punch1;                    // centre of the punch area
    Vector2 punch1Size{1.0f, 0.7f};
    float multiple17GunAtack = 0;  // spin-up of weapon 17, 0 to 0.14
    CoroutineHandle delayForFlip, clampingCor, handAtackInst, bulletAtackInst;
    bool atackIsDone = false;  // the last punch or blow hit something
    std::vector<std::string> gunsFire;  // shot sound per weapon, index id - 1
    std::string noAmmo, gun0Hit1, gun0Hit2, gun0MissHit1, gun0MissHit2, blowAClip;
    Ref<AudioSource> WeaponsShotsAS, CharacterAS;
    Ref<Animator> BlowAnime;
    // Where the aim marker stands, kept even when the interface has no marker.
    Vector2 aimPoint{};

    void TryToAttack();
    // Accepts or drops `t` as the self-aim target; with `withAutoAim` the soldier also turns and aims at it.
    void CheckTarget(Entity* t, bool withAutoAim);
    void AimPosition();
    // One pull of the trigger. The bullet speed is not used: every receiver takes it from its weapon table.
    Routine BulletAtack(uint8_t bulletSpeed, float fireRate, float accuracy, int16_t bulletDamage, uint8_t typeBullet);
    Routine handAtack();
    Routine DelayForFlip(float delay);
    Routine Clamping();
    // World position of the muzzle of the weapon in hand (the weapon pivot itself for bare hands).
    Vector3 gunPoint() const;

    // "Fire"
    void Fire(Vector3 position, float directionX, float directionY, int16_t bulletDamage, bool facingRight,
              bool isCritical, const NetMessageInfo& info);
    // "AtackOfPlayers_1"
    void AtackOfPlayers_1(int32_t randomAtack, bool LHand, bool atackIsDone);
    // "AtackOfPlayers_HandHit"
    void AtackOfPlayers_HandHit(bool atackIsDone);

private:
    void bindFiringCalls();
    void deserializeFiring(const FieldReader& f);
    // Frame step 11 of the local soldier: aim, and fire while the fire condition holds.
    void FireDecision();
    // Fixed step of the local soldier: the aim marker turns to the fire colour when an enemy is in the line.
    void AimMarkerColour();
    // The tutorial's aiming exercise (advanced control): the stick held out without firing for 2 s.
    void AimingExercise(const Joystick& r);
    GameObject* weaponsPivot() const;
    CameraAnimations* cameraAnime() const;
    Routine shotEffects(int gun, uint8_t kind);
    Routine blowSound();

    // ---- Skills (CharacterControl_Skills.cpp) ----
public:
    bool canUseSkill = true;
    // False on the local soldier from its start until its first cool-down has ended.
    bool canRepeatReloadSkill = true;
    int checkOnReloadSkill = 0;  // generation of the cool-down: a newer one makes older ones give up
    float multipleColldownOfSkill = 1;  // factor on every cool-down and active period
    float startTimeBlowAtack = 1;       // game time when character 4's last cool-down began
    bool isUnderGoldenApple = false;
    // The last two samples of the left stick's horizontal value and of the right stick's deflection.
    std::array<float, 2> handleHistoryL{0.5f, -0.5f};
    std::array<float, 2> handleHistoryR{0.5f, -0.5f};
    int curCellL = 0, curCellR = 0;
    Ref<Animator> skillHandleAnimeR;  // the skill ring's animation, when the ring has one
    Ref<Animator> teleportEffect;     // the teleport effect's animation, when the body has one
    std::string teleportAClip = "Teleport";
    std::string healthUpClip = "HealthUp";
    // What the skill display shows (drawn by the interface): the radial fill shared by the skill button's
    // background and the stick ring, the icon's alpha and whether it is white, the ring's alpha and the
    // animation the ring plays (empty: stopped).
    float skillFill = 1;
    float skillIconAlpha = 1;
    bool skillIconAnimating = false;
    float skillRingAlpha = 1;
    std::string skillRingAnimation;

    // Cool-downs of each character (1..5): the default one and the first one after entering the arena.
    static float defaultSkillCooldown(int character);
    static float firstSkillCooldown(int character);

    // Uses the skill if it is allowed now (the skill button, and after every stick sample).
    void TryToUseSkill();
    // One sample of the left or right stick for the gestures of the advanced control, then TryToUseSkill.
    void addHandleHistoryL();
    void addHandleHistoryR();
    // The cool-down; a negative timing is the character's default.
    Routine ReloadSkill(int skill, float timing, bool forceReload);
    // The active period; at its end the cool-down starts.
    Routine TimeoutOfActivatedSkill(int skill, float timing);
    Routine blowAtack();

    // "InvizRPC"(invisible): carries the state, so that every copy and a late joiner end where the owner is.
    void InvizRPC(bool invisible);
    Routine InvizCur(bool invisible);
    // The owner tells every copy, stored in place of the last such call.
    void sendInviz(bool invisible);
    // "FreezingTimeRPC"
    void FreezingTimeRPC();
    Routine FreezingTime();
    // "TeleportingRPC"
    void TeleportingRPC(int32_t multiply, bool backward);
    Routine TeleportingCur(int32_t multiply, bool backward);
    // "GoldAppleRPC"
    void GoldAppleRPC();
    Routine GoldApple();

private:
    void bindSkillCalls();
    void deserializeSkills(const FieldReader& f);
    // The local soldier's start: the first cool-down, fresh histories, the stick samples.
    void startSkills();
    void releaseSkillSticks();
    void resetHandleHistories();
    void dimSkillDisplay();
    void dimSkillRing();
    void skillRingReady();
    // The match's tutorial step (0 without a tutorial in the arena) and the stored tutorial progress.
    int matchTutorStep() const;
    int storedTutorialStep() const;
    bool onTutorialMap() const;
    void playCamera(const std::string& state, int layer);
    // Plays `state` on the body's layer after the end of the frame.
    Routine bodyAfterFrame(std::string state, int layer);
    int skillUppedL_ = 0, skillUppedR_ = 0;
    Ref<Joystick> skillStickL_, skillStickR_;

    // ---- Surroundings probes (CharacterControl_Surroundings.cpp) ----
public:
    // The pickup an armed soldier stands over, remembered for the take-weapon button.
    Ref<GameObject> takeItem;
    // The take-weapon button: the remembered pickup's weapon with full ammunition, the pickup gone for everyone.
    void TakeItemClick();

private:
    // Fixed step of the local soldier: pickups under it, the service zone and the trigger zones it stands in.
    void SurroundingsProbes();
    void probePickups(Vector2 from);
    void probeServiceZones(Vector2 from);
    void probeTriggerZones(Vector2 from);
    // Takes the pickup at once (bare hands, or a weapon this player bought).
    void takeAtOnce(Pickup& item);
    std::vector<RaycastHit2D> triggerHits_;

    // ---- Health, hits, death and respawn (CharacterControl_Health.cpp) ----
public:
    static constexpr int16_t kBaseHP = 300;
    static constexpr int16_t kRegenerationLimit = 200;

    // Health; the local soldier's health bar follows every change.
    int16_t HP() const { return hp_; }
    void setHP(int value);
    bool armor = false;  // the soldier template's ("armor"); character 4 plays without
    bool Armored() const override { return armor; }
    int checkOnHeal = 0;  // generation of the regeneration routine
    CoroutineHandle slowingOnHit, slowingOnBuff;
    Ref<ParticleSystem> freezeEffect;  // frost while slowed by a freezing bullet
    std::vector<std::string> hits{"Hit", "HitPunch"};  // hit sounds: [0] general, [1] punch
    int damageDealtToBoss = 0;
    bool blockAtack = false;  // an enemy's melee has just hit: no second melee hit for 0.3 s

    // The body collider: off while dead and during spawn protection.
    Collider2D* coll() const;
    // The in-match shop's price of a weapon id, 0 when it has none.
    static int priceOfWeapon(int gun);

    // "Hit": every peer applies every hit to its own copy.
    void Hit(int16_t damage, std::string NicknameOfOwnerHit, uint8_t IDofAtack, bool isCritical);
    Routine HitCoroutine(int16_t damage, std::string NicknameOfOwnerHit, uint8_t IDofAtack, bool isCritical);
    // A hit in two halves: what it does at once (sound, chill, health), and what waits for the end of a time
    // freeze (the slow-down, the number or the death, the body's and the camera's clips, regeneration).
    int16_t takeHit(int16_t damage, uint8_t IDofAtack);
    void answerHit(int16_t damage, const std::string& NicknameOfOwnerHit, uint8_t IDofAtack, bool isCritical);
    // "DieMotherfucker": sent by the master client when its copy reaches zero health.
    void DieMotherfucker(int16_t damage, std::string NicknameOfOwnerHit, bool isCritical);
    // "AddHP"
    void AddHP(int16_t amount);
    // "Spawn"
    void Spawn(float spawnX, float spawnY, uint8_t version, const NetMessageInfo& info);
    Routine SpawnCur(float x, float y, uint8_t version, float lag);
    Routine ImmortalOnSpawn(float lag, uint8_t version);
    Routine dead();
    Routine RandomSpawn(int version);
    Routine Heal();
    Routine SlowingOnHit(float minus);
    Routine SlowingOnBuff(float minus);
    void startBlockingAtack();

private:
    void bindHealthCalls();
    void deserializeHealth(const FieldReader& f);
    Routine blockingAtack();
    void showDamageNumber(int16_t damage, float greenLoss);
    void showMoneyPopUp(int burst);
    int16_t hp_ = kBaseHP;
};

}  // namespace bw
