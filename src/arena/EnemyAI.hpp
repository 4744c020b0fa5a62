#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "combat/Entity.hpp"
#include "platform/engine/Math.hpp"
#include "platform/engine/Object.hpp"
#include "platform/net/NetStream.hpp"
#include "platform/physics2d/PhysicsTypes2D.hpp"
#include "progression/RemoteSettings.hpp"

namespace bw {

class Animator;
class App;
class AudioSource;
class BoxCollider2D;
class Collider2D;
class EnemyAtack;
class MatchState;
class NetClient;
class ParticleSystem;
class PlayerData;
struct EnemyKind;
struct Weapon;

// A computer enemy of any kind: beasts, shield bots, gunners, snipers, player-like bots and the boss. The
// object is a pooled room object: the master client decides everything (search, chase, aim, fire, bite,
// death), every other peer follows the streamed position and replays the calls. The kind's numbers come from
// the kinds table (EnemyKinds).
//
// Split by concern: EnemyAI.cpp (creation, spawn, the frame step, movement, search and chase, the network
// view, death), EnemyAI_Gunfire.cpp (bursts, "Fire", reloads, guns, hits, slow-downs and kill rewards).
class EnemyAI : public Entity, public NetStreamObserver {
public:
    static constexpr int kBoss = 101;
    static constexpr int kSniper = 7;
    static constexpr Vector3 kPoolPosition{0, -6, 0};

    // Read on every frame or fixed step (the frame's own step, movement, search and chase, the network view):
    // kept together at the front of the object, the rest behind, so that an enemy's frame touches few lines.
private:
    NetClient* net_ = nullptr;  // the App's client outlives its objects
public:
    int teamID = 10;
    int verMob = 0;
    Vector2 networkPosition{};
    float speed = 0;
    float multipleSpeed = 1;
    float multipleSpeedBuff = 1;
    Vector2 offsetForTargetPos{};
    float offsetForOnTargetFlip = 0.45f;
    Vector3 direction{};
    float x = 1;
    float curDist = 0;
    float searchDistance = 0;
    float attackRange = 0;
    int layerMaskOnWall = 8192;
    int16_t verticalStick = 0;
    int16_t curAmmo = 0;
    bool isTarget = false;
    bool isCanAtack = false;
    bool isAtack = false;
    bool isMovingInCurVector = false;
    bool armor = false;
    bool isBoss = false;
    bool forceStop = false;
private:
    bool stop_ = false;
    bool friendSide_ = false;      // the local soldier's team: isFriendKey is " Friend"
    bool bodyNamesFriend_ = false;  // the side bodyNames_ were composed for
    int bodyNamesKind_ = -1;        // the kind they were composed for
public:
    float multipleSpeedToShoot = 0.5f;
    BoxCollider2D* coll = nullptr;
    Ref<GameObject> weapons;
    Ref<Animator> animator;
    Ref<GameObject> nicknameTxt;  // the label this enemy holds, if any
private:
    // The climb back after a hit, stepped at the end of each fixed step's FixedUpdate rather than by a routine
    // (most enemies under fire carry one all the time): one `step` a fixed step from the step after the hit for
    // `steps` steps, then back to 1 on the next.
    struct Recovery {
        bool on = false;
        int steps = 0, done = 0;
        float step = 0;
        int64_t from = 0;  // the fixed step of the hit
    };
    Recovery recovery_;
    // The pace of following the streamed position, a remote setting: read again only when the settings change.
    KeptRemoteFloat followPace_{RemoteFloat::NetPosInterpolation_SendRateMultiplier_EnemyAI};
public:
    Ref<Entity> targetEntity;
    Ref<GameObject> targetTransform;
private:
    // A look's hits (its own body, the fighters in its sight, a wall): reserved once, so a crowd never grows it.
    static constexpr size_t kHitsPerLook = 16;
    mutable std::vector<RaycastHit2D> hits_;
    // The body's states for the current kind and side, in the order of Body.
    static constexpr size_t kBodyStates = 4;
    std::array<std::string, kBodyStates> bodyNames_;

public:
    // Read less often.
    int16_t HP = 0, HPOnSpawn = 0;
    bool isReadyForSpawn = true;
    bool isPlayerAI = false;
    std::string isFriendKey;
    int complexity = 0;
    uint8_t setVerMob = 0, setTeamId = 0, setBotGun = 0;
    float delayForSpawn = 0;
    int botGun = 0;
    std::vector<GameObject*> guns;  // gun objects, index id - 1
    std::vector<Animator*> gunsAnime;
    const std::vector<Weapon>* gunsData = nullptr;
    int16_t maxAmmoPerMagazine = 0;
    CoroutineHandle waitBeforeAttack, waitAfterAttack, bulletAtackInst, slowingOnBuff;
    float bluntOnSpawn = 0;
    int64_t lastFlipFrame = -1;

    // Presentation parts (any may be missing).
    Ref<GameObject> punch, shield, shielderStick, FlashPos, animatorPortal, headTriggerWolfs, headTriggerBots;
    Ref<ParticleSystem> freezeEffect, explosionPS;
    Ref<AudioSource> WeaponsAS, CharacterAS;
    std::vector<std::string> gunsFire, gunsRecharge, hits{"Hit", "HitPunch"};
    std::vector<Vector2> gunPoints, gunShellPoints;  // in the gun pivot's space, index id - 1
    std::vector<ParticleSystem*> BulletShellPS;       // index bullet kind - 1
    std::vector<GameObject*> playerEffects;
    std::string kindSprite = "enemy_";  // the body's sprite is this followed by the kind
    EnemyAtack* AtackScript = nullptr;

    int TeamID() const override { return teamID; }
    // Also picks the " Friend" states when the new team is the local soldier's.
    void setTeamID(int value) override;
    bool Armored() const override { return armor; }
    bool SmallBody() const override { return verMob > 0 && verMob <= 5; }
    bool Stop() const { return stop_; }
    void setStop(bool value) { stop_ = value; }
    // A shield is raised (kinds 4 and 5).
    bool shieldShown() const;
    // The kind's numbers this enemy spawned with, or nullptr before its first spawn.
    const EnemyKind* kindRow() const { return kind_; }

    // "Spawn": out of the pool, as `kind` on `team` at (x, y).
    void Spawn(uint8_t kind, float spawnX, float spawnY, uint8_t team);
    // Asks every peer to turn; unforced requests within 5 frames of the last one are dropped.
    void Flip(bool newFacingRight, bool forceFlip);
    void Flip() { Flip(!facingRight, false); }
    // "Flip_RPC"
    void Flip_RPC(bool newFacingRight);
    void RemoveTarget();
    void setTarget(Entity* e);
    bool CheckPath() const;
    void SetDirection(Vector3 pos);
    void SetActiveWeapons(int gun);
    void WaitBeforeAttack();
    void WaitAfterAttack();
    // "WaitBeforeAttack_rpc"
    void WaitBeforeAttack_rpc();
    // "EnemyEndAttackRPC"
    void EnemyEndAttackRPC();
    // "Dead"
    void Dead();

    // Gunfire, hits and rewards (EnemyAI_Gunfire.cpp).
    Routine BulletAtack(uint8_t bulletSpeed, float fireRate, float accuracy, int16_t bulletDamage, uint8_t typeBullet);
    // "Fire"
    void Fire(Vector3 position, float directionX, float directionY, bool isCritical, bool facingRight,
              const NetMessageInfo& info);
    Routine ReloadWeapon();
    // "reloadWeaponRPC"
    void reloadWeaponRPC();
    // "SwitchGun"
    void SwitchGun(uint8_t itemID);
    // Tells every peer (stored in place of the last one) that the enemy now holds `gun`.
    void sendSwitchGun(int gun);
    // The master's enemy of a gun-carrying kind walking over a pickup takes its weapon.
    void SearchWeapon();
    // "Hit"
    void Hit(int16_t damage, std::string NicknameOfOwnerHit, uint8_t IDofAtack, bool isCritical);
    // "SlowingOnHit": a hit takes `minus` off multipleSpeed, which climbs back over the following fixed steps.
    void SlowingOnHit(float minus);
    Routine SlowingOnBuff(float minus);

    // The master client decides for the room's enemies; outside a room this device does.
    bool decides() const;
    // The match is in single play (no manager: not).
    bool singleplay() const;
    // Tutorial easing applies on this device: enemies are eased, their bullets do half damage, no boss comes.
    static bool tutorialEasing(App& app);
    bool eased() const { return tutorialEasing(app()); }
    // World position of the muzzle of gun `gun`.
    Vector3 muzzle(int gun) const;
    GameObject* target() const { return targetTransform.get(); }

    void OnSerializeNetworkView(NetStream& stream, const NetMessageInfo& info) override;
    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;
    bool wrapsItself() const override { return decides(); }

private:
    void bindCalls();
    void deserializeGunfire(const FieldReader& f);
    void applyKind(const EnemyKind& k);
    void rollShield();
    void growWithPlayTime();
    void takeLabel();
    void releaseLabel();
    void chooseGun();
    void think();
    void recover();
    void Move(float dt, const MatchState* gm);
    void NetworkView(float dt);
    void SearchEntity();
    void Follow();
    void aimAndShoot();
    void commitVertical();
    void pickVertical();
    void triggersBeneath();
    void turnGunPivot();
    bool qualifies(const Entity* e) const;
    enum class Body : uint8_t { Idle, Walk, WalkBackward, BotDie };
    void playBody(Body state, int layer = 0);
    void showShield(bool shown);
    bool ray(Vector2 from, Vector2 dir, float length, uint32_t mask) const;
    Routine SpawnWait();
    // An enemy placed in a staged scene comes in where it stands, facing the way its x scale says.
    void spawnPlaced();
    void setShieldIsFriend();
    Routine WaitBeforeAttackCur();
    Routine WaitAfterAttackCur();
    Routine CommitCur(float seconds);
    Routine DeadCur();
    Routine HitCoroutine(int16_t damage, std::string attacker, uint8_t IDofAtack, bool isCritical);
    // A hit in two halves: what it does at once (sound, chill, health), and what waits for the end of a time
    // freeze (death, turning on the attacker, the slow-down and the number).
    int16_t takeHit(int16_t damage, uint8_t IDofAtack, PlayerData* byPlayer);
    void answerHit(int16_t damage, Entity* byEnemy, PlayerData* byPlayer, const std::string& attacker, bool isCritical);
    void die(Entity* attackerEnemy, PlayerData* attackerPlayer, const std::string& attacker, bool isCritical,
             int16_t damage);
    void showDamage(int16_t damage, float greenLoss);
    void showMoney(int burst);

    const EnemyKind* kind_ = nullptr;
    CoroutineHandle spawnWait_, commit_, dead_, reload_;
    Ref<Animator> shieldAnimator_;
    int isFriendParameter_ = -1;
    bool placedPending_ = false;  // placed in a staged scene and not yet come in
    bool ownObjectFindsThis_ = false;  // the first entity on this object is this enemy
};

}  // namespace bw
