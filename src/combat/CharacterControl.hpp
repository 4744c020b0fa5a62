#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "combat/Entity.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Math.hpp"
#include "platform/engine/Object.hpp"
#include "platform/net/NetStream.hpp"

namespace bw {

class Animator;
class Joystick;
class ParticleSystem;
struct Weapon;

// The player's soldier. It exists on every peer of the room: the owner's copy reads the sticks and is the
// authority for its position; every other copy follows what the owner streams.
//
// The implementation is split by concern: CharacterControl_Movement.cpp (creation, the frame step, walking,
// facing, following the stream), CharacterControl_Network.cpp (remote calls, the state stream, the team).
class CharacterControl : public Entity, public NetStreamObserver {
public:
    static constexpr int kDefaultLayerMaskForMove = 0x12000;  // layers 13 and 16: the movement blockers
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
    float catchUpMultiplier() const;
    bool probe(Vector2 direction, float length) const;

    uint8_t namesChar_ = 0;
    std::string idleState_, walkState_, walkBackwardState_;
    std::vector<GameObject*> weaponPivots_;  // each body's "Weapons", turned to the aim angle
    int downedSub_ = 0, uppedSub_ = 0;
    Ref<Joystick> subscribedStick_;

    // Each concern below keeps its own fields and methods in its own section and .cpp file, and registers its
    // remote calls from its bind function (called by bindNetwork). Every section opens with its access.

    // ---- Weapons, ammunition and reload (CharacterControl_Weapons.cpp) ----
private:
    void bindWeaponCalls();

    // ---- Aiming, firing and punching (CharacterControl_Firing.cpp) ----
private:
    void bindFiringCalls();

    // ---- Skills (CharacterControl_Skills.cpp) ----
private:
    void bindSkillCalls();

    // ---- Health, hits, death and respawn (CharacterControl_Health.cpp) ----
private:
    void bindHealthCalls();
};

}  // namespace bw
