/*
 * Moves a soldier, turns it and plays its walking states, from the sticks for the local player and
 * from received positions for the others. Awake prepares per-body lists and binds the controls,
 * and Start asks for the first spawn. Update then works out the speed and either follows the
 * network stream or steers, moves, aims and decides on firing, in that order. FixedUpdate handles
 * facing and the surroundings. Death and a time freeze owned by someone else stop both loops
 * early, though the edge wrap still runs.
 */
#include <cmath>

#include "combat/MatchHud.hpp"
#include "combat/CyclicSpace.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/CombatEvents.hpp"
#include "combat/TutorialSteps.hpp"
#include "core/LayerMasks.hpp"
#include "core/GameData.hpp"
#include "combat/MatchState.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/ParticleSystem.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/Events.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/input/Input.hpp"
#include "platform/physics2d/Physics2D.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/ui/Joystick.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

namespace {

// Result buffer for the tutorial's enemy search, kept in the app state so that its storage is
// reused instead of being allocated for each search.
struct TutorialScratch {
    std::vector<Collider2D*> colliders;
};

// Directions of the four short corner probes: upper left, upper right, lower right, lower left.
constexpr Vector2 kUpperLeft{-1, 0.5f};
constexpr Vector2 kUpperRight{1, 0.5f};
constexpr Vector2 kLowerRight{1, -0.5f};
constexpr Vector2 kLowerLeft{-1, -0.5f};

constexpr uint32_t kEnemyLayerMask = Layers::kEnemies;

// Speed factor while firing, by weapon and character.
float firingSpeedFactor(int gun, int character) {
    // Weapon 12 is tested first because it would otherwise fall into the last group. Character 2
    // with gun 7 keeps 0.71 of its speed, character 1 with the same gun 0.55.
    bool nimble = character == 2 || character == 4;
    if (gun == 12) return nimble ? 0.55f : 0.1f;
    if (gun < 6) return nimble ? 0.83f : 0.71f;
    return nimble ? 0.71f : 0.55f;
}

}  // namespace

void CharacterControl::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, speedConst, multipleBackwardSpeed);
    // Read into an int so that an out-of-range number is seen as such; 300 stored straight into
    // eight bits would turn into 44. A refused value leaves plChar unchanged.
    int c = plChar;
    if (f.read("plChar", c)) {
        if (c >= 1 && c <= 5) plChar = static_cast<uint8_t>(c);
        else Log::Warning("CharacterControl: plChar must be 1..5, not {}", c);
    }
    f.read("characterGroups", characterGroups);
    deserializeWeapons(f);
    deserializeFiring(f);
    deserializeSkills(f);
    deserializeHealth(f);
}

// plChar counts from 1 and the list from 0, so character 3 uses entry 2. A plChar of 0 or one
// beyond the list gives null, and so does an empty entry; callers have to check.
GameObject* CharacterControl::currentBody() const {
    size_t i = static_cast<size_t>(plChar) - 1;
    return plChar >= 1 && i < characterGroups.size() ? characterGroups[i] : nullptr;
}

Animator* CharacterControl::bodyAnimator() const {
    GameObject* body = currentBody();
    return body ? body->GetComponent<Animator>() : nullptr;
}

// Update calls this every frame; the strings are rebuilt only when plChar has changed. Character 3
// gets "Idle3", "Walk3" and "WalkBackward3".
void CharacterControl::refreshStateNames() {
    if (namesChar_ == plChar) return;
    namesChar_ = plChar;
    std::string n = std::to_string(plChar);
    idleState_ = "Idle" + n;
    walkState_ = "Walk" + n;
    walkBackwardState_ = "WalkBackward" + n;
}

// Walking and idling use animation layer 0, while hits, deaths and spawns play on layer 2, so the
// two do not replace each other.
void CharacterControl::playBody(const std::string& state) {
    if (Animator* a = bodyAnimator()) a->Play(state, 0);
}

void CharacterControl::pauseBodyEmitters(bool pause) {
    size_t i = static_cast<size_t>(plChar) - 1;
    if (plChar < 1 || i >= characterGroupsParticles.size()) return;
    for (ParticleSystem* ps : characterGroupsParticles[i]) {
        if (!ps) continue;
        if (pause) ps->Pause();
        else ps->Play();
    }
}

// The soldier that owns the freeze is exempt and goes on moving while the others stand still.
bool CharacterControl::timeFrozenForMe() const {
    MatchState* gm = MatchState::inst();
    return gm && gm->freezeTime && !OwnerOfFreeze;
}

bool CharacterControl::advancedControl() const { return SaveSystem::advancedControl(); }

float CharacterControl::catchUpMultiplier() { return catchUp_.get(app()); }

bool CharacterControl::probe(Vector2 direction, float length) const {
    Vector3 p = transform().position();
    return static_cast<bool>(
        Physics2D::Raycast({p.x, p.y}, direction, length, static_cast<uint32_t>(layerMaskForMove)));
}

void CharacterControl::Awake() {
    Entity::Awake();
    layerMaskForMove = kDefaultLayerMaskForMove;
    if (GameData* gd = GameData::inst()) gunsData = &gd->guns;
    // Both factors must start at exactly 1: computeSpeed multiplies by them, and SlowingOnHit
    // recognises an unslowed soldier by that value.
    multipleSpeedBuff = multipleSpeed = 1;
    // The tutorial map's wider auto-aim comes with the match manager's map id.
    autoAimRange = 8.5f;

    // Both lists get the length of characterGroups, so one index serves all three. A missing body
    // leaves null entries, which the users of the lists test for.
    characterGroupsParticles.assign(characterGroups.size(), {nullptr, nullptr});
    weaponPivots_.assign(characterGroups.size(), nullptr);
    for (size_t i = 0; i < characterGroups.size(); ++i) {
        GameObject* body = characterGroups[i];
        if (!body) continue;
        for (size_t k = 0; k < 2; ++k)
            if (GameObject* ch = body->child(k)) characterGroupsParticles[i][k] = ch->GetComponent<ParticleSystem>();
        weaponPivots_[i] = body->FindChild("Weapons");
        // Bodies stay hidden until SpawnCur switches the current one on.
        body->SetActive(false);
    }
    refreshStateNames();
    bindNetwork();
    if (isLocal()) bindLocalControls();
}

void CharacterControl::bindLocalControls() {
    if (GameObject* cam = GameObject::Find("Main Camera")) mainCamera = cam;
    // The sticks belong to the arena's interface; the match found them before its entrance hid them.
    if (MatchHud* hud = MatchHud::inst()) {
        // Sticks that are already set are kept; then come those of the interface, and last a
        // search by name. If none is found the pointers stay null, and the later code reads a
        // missing stick as centred.
        if (!joystickLeft) joystickLeft = hud->joystickLeft;
        if (!joystickRight) joystickRight = hud->joystickRight;
    }
    if (!joystickLeft)
        if (GameObject* o = GameObject::Find("Canvas/Left Joystick")) joystickLeft = o->GetComponent<Joystick>();
    if (!joystickRight)
        if (GameObject* o = GameObject::Find("Canvas/Right Joystick")) joystickRight = o->GetComponent<Joystick>();
    if (!joystickLeft || !joystickRight) Log::Warning("CharacterControl: the arena has no sticks; the soldier stands still");

    bool advanced = advancedControl();
    if (Joystick* r = joystickRight.get()) {
        // The listeners capture this, so they must not outlive the soldier. The handles and the
        // stick itself are stored for OnDestroy, which unsubscribes from that very stick even if
        // joystickRight has changed by then.
        downedSub_ = r->PointerDowned.AddListener([this] { JoystickR_PointerDowned(); });
        uppedSub_ = r->PointerUpped.AddListener([this] { JoystickR_PointerUpped(); });
        subscribedStick_ = r;
        r->withStaticHandle = advanced;
        // Advanced control reacts from a much smaller deflection, and the skill ring below is
        // shown in that mode alone.
        r->setDeadZone(advanced ? 0.2f : 0.55f);
        if (GameObject* bg = r->gameObject().child(0)) {
            backgroundImgR = bg;
            handleImgR = bg->child(1);
            if (GameObject* ring = bg->child(0)) {
                skillHandleImgR = ring;
                ring->SetActive(advanced);
            }
        }
    }
    if (Joystick* l = joystickLeft.get())
        if (GameObject* bg = l->gameObject().child(0)) {
            backgroundImgL = bg;
            handleImgL = bg->child(1);
        }
}

void CharacterControl::OnDestroy() {
    if (Joystick* r = subscribedStick_.get()) {
        r->PointerDowned.RemoveListener(downedSub_);
        r->PointerUpped.RemoveListener(uppedSub_);
    }
    subscribedStick_.reset();
    releaseSkillSticks();
}

// Remote soldiers do not choose a spot themselves; theirs arrives through the spawn call.
void CharacterControl::Start() {
    UpdateSpriteOfSecondWeapon();
    if (!isLocal()) return;
    startSkills();
    // A soldier outside a match (a bare template in a test scene) keeps the place it was put at.
    if (MatchState::inst()) StartCoroutine(RandomSpawn(1));
}

void CharacterControl::beforeEdgeWrap() { pauseBodyEmitters(true); }

// The camera is shifted by the same distance as the soldier, so the jump across the edge does not
// change where the soldier appears on the screen.
void CharacterControl::afterEdgeWrap(float dx) {
    pauseBodyEmitters(false);
    if (GameObject* cam = mainCamera.get()) cam->transform().Translate({dx, 0, 0});
}

// The factors multiply: character 1 firing gun 3 under a freezing factor of 0.75 moves at 0.71 *
// 0.75 = 0.5325 of speedConst.
void CharacterControl::computeSpeed() {
    if (isAtack) speed = multipleSpeed * (speedConst * firingSpeedFactor(plGun, plChar)) * multipleSpeedBuff;
    else speed = speedConst * multipleSpeed * multipleSpeedBuff;
}

void CharacterControl::Update() {
    refreshStateNames();
    const bool local = isLocal();
    if (local) EdgeWrap();  // 1. edge wrap
    if (timeFrozenForMe()) {
        if (Animator* a = bodyAnimator()) a->Play("idle", 0);
        return;
    }
    if (isDead) return;
    float dt = Time::deltaTime();

    // Each frame covers 65% of the remaining angle: from 0 towards 90 it gives 58.5, then about
    // 79. This also smooths the angle of remote soldiers.
    verticalStickLerped += (static_cast<float>(verticalStick) - verticalStickLerped) * 0.65f;
    // With plChar 0 the subtraction wraps to a huge index, which the size test rejects.
    if (size_t i = static_cast<size_t>(plChar) - 1; i < weaponPivots_.size() && weaponPivots_[i])
        weaponPivots_[i]->transform().setLocalRotationZ(verticalStickLerped);

    computeSpeed();

    if (!local) {
        followStream(dt);
        return;
    }

    if (Joystick* r = joystickRight.get()) {
        float v = r->Vertical() * 90.0f;
        // Half deflection gives 45 degrees. A centred stick is skipped, so the weapon keeps its
        // last angle after release.
        if (v != 0) verticalStick = static_cast<int16_t>(std::trunc(v));
    }

    steer(dt);
    if (moveDirection != Vector2{}) move(dt);
    else playBody(idleState_);

    if (!timeFrozenForMe()) {
        // Step 10: the camera's look-ahead, read by the camera when it follows.
        Joystick* r = joystickRight.get();
        float h = r ? r->Horizontal() : 0, v = r ? r->Vertical() : 0;
        joystickOffset = {Mathf::Clamp(h, -0.7f, 0.7f) * scopeModificator,
                          Mathf::Clamp(v, -kMaxJoystickOffsetY, kMaxJoystickOffsetY)};
    }
    FireDecision();
    DeveloperKey();
    GameplayTutorialTrigger();
}

void CharacterControl::steer(float dt) {
    Joystick* l = joystickLeft.get();
    Vector2 stick = l ? l->Direction() : Vector2{};
    float k = stick == Vector2{} ? 3.0f : 1.0f;  // a released stick decays three times as fast
    // Moves towards the stick by a share of the gap. With dt 0.02 and speedConst 1.5 a full push
    // adds 0.06 in the first frame; after release a value of 1 loses 0.18.
    moveHorizontal += dt * speedConst * (stick.x - moveHorizontal) * k * 2;
    moveVertical += dt * (stick.y - moveVertical) * k * speedConst * 2;
    moveDirection = {moveHorizontal, moveVertical};
    // The decay alone would just creep towards zero. Below a length of 0.01 it is set to exactly
    // zero, which Update needs in order to switch to the idle state.
    if (moveDirection.sqrMagnitude() < 1e-4f) {
        moveHorizontal = moveVertical = 0;
        moveDirection = {};
    }
}

void CharacterControl::move(float dt) {
    // The corner probes are as long as the frame time in world units, about 0.02 at 50 frames a
    // second, so they notice obstacles practically touching the centre.
    bool ul = probe(kUpperLeft, dt);
    bool ur = probe(kUpperRight, dt);
    bool lr = probe(kLowerRight, dt);
    bool ll = probe(kLowerLeft, dt);
    // x and y are used as switches: 1 lets the axis move, 0 blocks it. Blocking them separately
    // lets the soldier slide along a wall instead of sticking to it.
    x = y = 1;

    bool right = moveHorizontal >= 0;
    // The ray covers this frame's way plus 10% and a margin of 0.24, which keeps the centre away
    // from a wall. At speed 3 and dt 0.02 it is 0.066 + 0.24 = 0.306 long.
    if (probe({right ? 1.0f : -1.0f, 0}, speed * dt * 1.1f + 0.24f) || (right ? ur : ul) || (right ? lr : ll)) x = 0;

    bool up = moveVertical > 0;
    bool vHit = probe({0, up ? 1.0f : -1.0f}, speed * dt * 1.1f);
    if (up ? (vHit || ul || ur) : (vHit || ll || lr)) y = 0;

    Vector3 p = transform().position();
    bool forward = (facingRight && moveHorizontal > 0) || (!facingRight && moveHorizontal <= 0);
    if (forward) {
        // Forward walking reaches full speed at a horizontal value of 0.4, since 0.4 * 2.5 = 1;
        // 0.2 gives half. Backward walking below stays proportional and is reduced by its own
        // factors.
        p.x += Mathf::Clamp(moveHorizontal * 2.5f, -1, 1) * speed * dt * x;
        p.y += y * dt * moveVertical * (speed / 1.6f);
        transform().setPosition(p);
        playBody(walkState_);
    } else {
        p.x += x * dt * moveHorizontal * 0.75f * speed * multipleBackwardSpeed;
        p.y += y * dt * moveVertical * (speed * multipleBackwardSpeed / 1.5f);
        transform().setPosition(p);
        playBody(walkBackwardState_);
    }
}

void CharacterControl::followStream(float dt) {
    if (networkPosition == Vector2{}) return;  // nothing received yet
    Vector3 p = transform().position();
    float dx = networkPosition.x - p.x;
    CyclicSpace* cs = CyclicSpace::Instance();
    // A wide gap with the target near an edge is taken as a wrap on the owner's side, so the copy
    // is moved across too. With edges at -10 and 10, a copy at 9.8 and a target at -9.9, it goes
    // to -10 + (9.8 - 10) = -10.2, and the gap shrinks from 19.7 to 0.3.
    if (std::fabs(dx) >= kSeamDistance && cs && cs->hasEdges()) {
        float left = cs->leftX(), right = cs->rightX();
        bool nearLeft = left - networkPosition.x >= -kSeamDistance;
        bool nearRight = right - networkPosition.x <= kSeamDistance;
        if (nearLeft || nearRight) {
            pauseBodyEmitters(true);
            p.x = nearLeft ? left + (p.x - right) : right + (p.x - left);
            transform().setPosition(p);
            pauseBodyEmitters(false);
            // The gap has to be measured again after the shift, as direction, catch-up and the
            // jump test below depend on it.
            dx = networkPosition.x - p.x;
        }
    }
    bool backward = (dx < 0 && facingRight) || (dx >= 0 && !facingRight);
    // The further behind, the faster the copy walks, between normal and five times speed. A gap of
    // 0.2 at 10 sends a second, with multiplier 1 and speedConst 1, gives 2.
    float c = Mathf::Clamp(std::fabs(dx) * catchUpMultiplier() * sendRate() / speedConst, 1, 5);
    Vector2 at{p.x, p.y};
    // A smaller gap is walked, with the step ending at the target so that the copy does not
    // overshoot; testing for zero distance protects the division. A larger horizontal gap is
    // closed in one jump.
    if (std::fabs(dx) < kJumpDistance) {
        float step = dt * (backward ? multipleBackwardSpeed : 1.0f) * c * speed;
        Vector2 to = networkPosition - at;
        float dist = to.magnitude();
        at = dist <= step || dist == 0 ? networkPosition : at + to / dist * step;
    } else {
        at = networkPosition;
    }
    placeAt({at.x, at.y, 0});
    if (std::fabs(dx) > 0.01f) playBody(backward ? walkBackwardState_ : walkState_);
}

void CharacterControl::FixedUpdate() {
    if (!isLocal() || isDead || timeFrozenForMe()) return;
    Facing();
    AimMarkerColour();
    SurroundingsProbes();
}

void CharacterControl::Facing() {
    // Without advanced control, aiming locks the facing. Otherwise the right stick decides from
    // 0.33 on, the left one needs 0.6, and smaller deflections keep the current facing, which
    // prevents flicker around the centre.
    if (!advancedControl() && isAiming) return;
    Joystick* r = joystickRight.get();
    Joystick* l = joystickLeft.get();
    float rh = r ? r->Horizontal() : 0;
    float lh = l ? l->Horizontal() : 0;
    if (rh < -0.33f) Flip(false, false);
    else if (rh > 0.33f) Flip(true, false);
    else if (lh <= -0.6f) Flip(false, false);
    else if (lh >= 0.6f) Flip(true, false);
}

void CharacterControl::GameplayTutorialTrigger() {
    // The tutorial's second phase, for a player who has played a little: the first enemies close by freeze
    // the match and the skill is shown. Without the arena's tutorial there is none.
    TutorialSteps* t = TutorialSteps::inst();
    if (!t || t->tutorStep > 0) return;  // before the stored step: that is a look-up by name, every frame
    const int stored = storedTutorialStep();
    if (stored > 3 || SaveSystem::sv().rang < 30) return;
    // Two stored steps qualify: step 1 fires with one enemy in the box, step 3 needs at least
    // three in a slightly wider one.
    if (stored != 1 && stored != 3) return;
    Vector3 p = transform().position();
    auto& near = app().state<TutorialScratch>().colliders;
    int found = Physics2D::OverlapBoxAll({p.x, p.y}, {stored == 1 ? 4.5f : 5.5f, 3}, 0, kEnemyLayerMask, near);
    if (stored == 1 ? found == 0 : found <= 2) return;
    raiseEvent(TutorialFreezeStarted{this});
    t->TutorStep(6);
    if (MatchState* gm = MatchState::inst()) gm->freezeTime = true;
    // Marks this soldier as exempt from the freeze just set; otherwise timeFrozenForMe would stop
    // the player who is being taught.
    OwnerOfFreeze = true;
    activeAmmo() = maxAmmoPerMagazine;
    // Raised after the magazine is refilled, so listeners that read the ammunition see the full
    // count.
    raiseEvent(AmmoChanged{this});
}

}  // namespace bw
