/*
 * Runs the five characters' skills, from gesture to effect to cool-down. Under advanced control
 * each accepted stick release stores a sample, and TryToUseSkill compares the last two with the
 * gesture limits, then picks the skill by plChar. Effects shared with other players go out as
 * calls whose handlers start coroutines; without a view the handlers run directly. ReloadSkill and
 * TimeoutOfActivatedSkill keep the timing and icon state, while canUseSkill, isInInviz and
 * checkOnReloadSkill decide whether a new use or an older timer may go on.
 */
#include <cmath>
#include <vector>

#include "audio/AudioSystem.hpp"
#include "combat/BBfight.hpp"
#include "combat/CameraAnimations.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/Hits.hpp"
#include "combat/PlayerData.hpp"
#include "core/NetMessages.hpp"
#include "core/RoomMode.hpp"
#include "core/GameEnums.hpp"
#include "combat/MatchState.hpp"
#include "combat/TutorialSteps.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/Math.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetView.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/ui/Joystick.hpp"
#include "progression/GPGManager.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

namespace {

constexpr std::string_view kInvizCall = Calls::InvizRPC;
constexpr std::string_view kFreezingTimeCall = Calls::FreezingTimeRPC;
constexpr std::string_view kTeleportingCall = Calls::TeleportingRPC;
constexpr std::string_view kGoldAppleCall = Calls::GoldAppleRPC;
constexpr std::string_view kAtackOfPlayersCall = Calls::AtackOfPlayers_1;
constexpr const char* kGameplayTutorial = "GameplayTutorial";

constexpr float kDefaultCooldown[5] = {3, 15, 4, 11, 20};
constexpr float kFirstCooldown[5] = {5, 24, 5, 11, 28};

constexpr float kDimmedIconAlpha = 0.4f;
constexpr float kDimmedRingAlpha = 80.0f / 255.0f;
constexpr float kDoubleTap = 0.4f;     // both right-stick samples at most this far out
constexpr float kDoubleFlick = 0.84f;  // both left-stick samples beyond this
constexpr float kTeleportStep = 5;
constexpr float kFreezeRadius = 6;
constexpr float kFreezeSeconds = 3;
constexpr float kBlowCooldown = 11;
constexpr int kBlowRandomAtack = 666;
constexpr int kInvisibilitySeconds = 60;
constexpr int16_t kAppleHP = 460;
constexpr float kAppleSeconds = 15;
constexpr float kAppleSpeed = 0.5f;
constexpr int16_t kAppleRefusedBelow = 198;

// Characters count from 1, so 3 reads index 2, a default of 4 s. Numbers outside 1 to 5 fall back
// to the first entry instead of reading past the table.
float characterValue(const float (&table)[5], int character) {
    if (character < 1 || character > 5) return table[0];
    return table[character - 1];
}

// The freeze is the match's: it ends after its 3 s even when the caster leaves meanwhile.
Routine freezeRoutine(Ref<Component> match, MatchState* m) {
    co_await WaitForSeconds{kFreezeSeconds};
    // The match may be gone after the wait, and m is a plain pointer that cannot tell, so nothing
    // below may run unless the reference still holds.
    if (!match) co_return;
    // The clock stood still, so the music goes back by the freeze to stay on the match time.
    if (AudioSystem* audio = AudioSystem::inst()) audio->setMusicTime(audio->MusicTime() - kFreezeSeconds);
    if (GameObject* cam = GameObject::Find("Main Camera")) CameraAnimations::of(*cam)->Play("FreezeTimeOut", 0);
    AudioSystem::MixTo(AudioSystem::Mood::Normal, 0.5f);
    m->freezeTime = false;
    // FreezingTime sets this flag on exempt soldiers as well as on the caster, so it is cleared
    // for the whole player list.
    for (PlayerData* pd : m->players)
        if (pd && pd->characterControl) pd->characterControl->OwnerOfFreeze = false;
}

}  // namespace

float CharacterControl::defaultSkillCooldown(int character) { return characterValue(kDefaultCooldown, character); }
float CharacterControl::firstSkillCooldown(int character) { return characterValue(kFirstCooldown, character); }

void CharacterControl::bindSkillCalls() {
    pView->registerCall(kInvizCall, this, &CharacterControl::InvizRPC);
    pView->registerCall(kFreezingTimeCall, this, &CharacterControl::FreezingTimeRPC);
    pView->registerCall(kTeleportingCall, this, &CharacterControl::TeleportingRPC);
    pView->registerCall(kGoldAppleCall, this, &CharacterControl::GoldAppleRPC);
}

void CharacterControl::deserializeSkills(const FieldReader& f) {
    BW_READ_FIELDS(f, teleportAClip, healthUpClip, teleportEffect);
}

int CharacterControl::matchTutorStep() const {
    TutorialSteps* t = TutorialSteps::inst();
    return t ? t->tutorStep : 0;
}

int CharacterControl::storedTutorialStep() const { return app().prefs().GetInt(kGameplayTutorial, 0); }

bool CharacterControl::onTutorialMap() const {
    MatchState* gm = MatchState::inst();
    return gm && gm->mapId == -1;
}

void CharacterControl::playCamera(const std::string& state, int layer) {
    GameObject* cam = mainCamera.get();
    if (!cam) cam = GameObject::Find("Main Camera");  // a remote copy has not bound the camera
    if (cam) CameraAnimations::of(*cam)->Play(state, layer);
}

// The state is taken by value because the coroutine still needs the text after its wait, when a
// caller's string could be gone.
Routine CharacterControl::bodyAfterFrame(std::string state, int layer) {
    co_await WaitForEndOfFrame{};
    if (Animator* a = bodyAnimator()) a->Play(state, layer);
}

void CharacterControl::startSkills() {
    if (GameObject* ring = skillHandleImgR.get()) skillHandleAnimeR = ring->GetComponent<Animator>();
    // An unforced ReloadSkill is turned away while this is false, so the opening cool-down has to
    // pass forceReload; finishing it sets the flag.
    canRepeatReloadSkill = false;
    StartCoroutine(ReloadSkill(0, firstSkillCooldown(plChar), true));
    resetHandleHistories();
    // Each release of a stick is one sample of the gestures, which only the advanced control reads.
    if (!advancedControl()) return;
    if (Joystick* l = joystickLeft.get()) {
        // The stick and the listener handle are both kept, so releaseSkillSticks removes the
        // listener from the stick it was added to, even if joystickLeft points elsewhere by then.
        skillUppedL_ = l->PointerUpped.AddListener([this] { addHandleHistoryL(); });
        skillStickL_ = l;
    }
    if (Joystick* r = joystickRight.get()) {
        skillUppedR_ = r->PointerUpped.AddListener([this] { addHandleHistoryR(); });
        skillStickR_ = r;
    }
}

// The listeners capture this, so they have to come off before the soldier is destroyed. Resetting
// the references makes a second call do nothing.
void CharacterControl::releaseSkillSticks() {
    if (Joystick* l = skillStickL_.get()) l->PointerUpped.RemoveListener(skillUppedL_);
    if (Joystick* r = skillStickR_.get()) r->PointerUpped.RemoveListener(skillUppedR_);
    skillStickL_.reset();
    skillStickR_.reset();
}

// Neutral samples: 0.5 is above the 0.4 tap limit and below the 0.84 flick limit. Neither gesture
// can then match until two fresh samples have replaced them.
void CharacterControl::resetHandleHistories() {
    handleHistoryL = {0.5f, -0.5f};
    handleHistoryR = {0.5f, -0.5f};
}

void CharacterControl::dimSkillDisplay() {
    skillIconAnimating = false;
    skillIconAlpha = kDimmedIconAlpha;
    dimSkillRing();
}

void CharacterControl::dimSkillRing() {
    skillRingAnimation.clear();
    skillRingAlpha = kDimmedRingAlpha;
    if (Animator* a = skillHandleAnimeR.get()) a->Play("idle");
}

void CharacterControl::skillRingReady() {
    skillRingAnimation = "FadingImageChiiiill";
    skillRingAlpha = 1;
    if (Animator* a = skillHandleAnimeR.get()) a->PlayFromStart(skillRingAnimation);
}

void CharacterControl::addHandleHistoryL() {
    if (!advancedControl() || isDead || isInInviz || !canUseSkill || timeFrozenForMe()) return;
    Joystick* l = joystickLeft.get();
    // The two cells are overwritten in turn. Which one is newer does not matter, since a gesture
    // needs both to pass.
    handleHistoryL[static_cast<size_t>(curCellL)] = l ? l->Horizontal() : 0;
    curCellL = (curCellL + 1) % static_cast<int>(handleHistoryL.size());
    TryToUseSkill();
}

void CharacterControl::addHandleHistoryR() {
    if (!advancedControl() || isDead || isInInviz || !canUseSkill) return;
    // Characters 4 and 5 may still act in frozen time with the right stick; the left stick is
    // ignored then for everyone.
    if (timeFrozenForMe() && plChar <= 3) return;
    Joystick* r = joystickRight.get();
    handleHistoryR[static_cast<size_t>(curCellR)] = r ? r->Direction().magnitude() : 0;
    curCellR = (curCellR + 1) % static_cast<int>(handleHistoryR.size());
    TryToUseSkill();
}

void CharacterControl::TryToUseSkill() {
    if (isDead || isInInviz || !canUseSkill) return;
    if (timeFrozenForMe() && plChar >= 1 && plChar <= 3) return;
    if (storedTutorialStep() <= 4) dimSkillDisplay();

    // Right-stick samples are distances from the centre, left-stick samples are signed. Releases
    // at 0.1 and 0.3 make a double tap; 0.9 and -0.9 on the left make no flick, as both must point
    // the same way.
    bool doubleTap = std::fabs(handleHistoryR[0]) <= kDoubleTap && std::fabs(handleHistoryR[1]) <= kDoubleTap;
    bool flickRight = handleHistoryL[0] > kDoubleFlick && handleHistoryL[1] > kDoubleFlick;
    bool flickLeft = handleHistoryL[0] < -kDoubleFlick && handleHistoryL[1] < -kDoubleFlick;

    if (plChar == 3) {
        if (!doubleTap && !flickRight && !flickLeft) return;
        // A flick sets the direction; a double tap alone goes the way the soldier faces. Facing
        // right with a left flick gives -1 and backward true.
        int direction = flickRight ? 1 : flickLeft ? -1 : facingRightInt;
        bool backward = (flickRight || flickLeft) && direction != facingRightInt;
        if (backward) {
            Joystick* r = joystickRight.get();
            // With the right stick idle a turn is requested and the jump counts as forward; while
            // it is held, the facing stays and the backward effect plays.
            if (!r || r->PointerInDeadZone()) {
                Flip(!facingRight, false);
                backward = false;
            }
        }
        if (pView) pView->RPC(kTeleportingCall, RpcTarget::All, static_cast<int32_t>(direction), backward);
        else TeleportingRPC(direction, backward);
        StartCoroutine(ReloadSkill(3, -1, false));
        handleHistoryL = {0.5f, -0.5f};
        return;
    }

    if (advancedControl() && !doubleTap) return;
    switch (plChar) {
        case 1:
            sendInviz(true);
            // No ReloadSkill here: the timeout starts it when the invisibility is over. Until then
            // isInInviz is what blocks another use, as this branch leaves canUseSkill true.
            StartCoroutine(TimeoutOfActivatedSkill(1, kInvisibilitySeconds));
            handleHistoryR = {0.45f, -0.5f};
            if (onTutorialMap() && matchTutorStep() == 6)
                if (TutorialSteps* t = TutorialSteps::inst()) t->OnTutorOk();
            break;
        case 2: {
            if (pView) pView->RPC(kFreezingTimeCall, RpcTarget::All);
            else FreezingTimeRPC();
            StartCoroutine(ReloadSkill(2, -1, false));
            MatchState* gm = MatchState::inst();
            if (gm && !gm->singleplay && gm->curretTime <= 5) GPGManager::GetTheAchiv(GPGManager::achivNoEnd);
            handleHistoryR = {0.45f, -0.5f};
            if (storedTutorialStep() == 1 && SaveSystem::sv().rang >= 30) {
                if (TutorialSteps* t = TutorialSteps::inst()) t->TutorStep(4);
                app().prefs().SetInt(kGameplayTutorial, 2);
                TutorialSteps::SetAnalyticsTutorStep(13);
            }
            break;
        }
        case 4:
            // The blow has to start first: it reads startTimeBlowAtack for its strength, and
            // ReloadSkill resets that to the present time.
            StartCoroutine(blowAtack());
            StartCoroutine(ReloadSkill(4, -1, false));
            handleHistoryR = {0.45f, -0.5f};
            break;
        case 5:
            if (HP() < kAppleRefusedBelow) {
                // Below 198 HP no apple is eaten. Off the tutorial map the icon drains for 1 s
                // times the multiplier, and then the normal cool-down follows.
                StartCoroutine(TimeoutOfActivatedSkill(17, 1));
                break;
            }
            if (pView) {
                NetClient::of(app()).RemoveStoredCalls(*pView, kGoldAppleCall);
                pView->RPC(kGoldAppleCall, RpcTarget::AllStored);
            } else {
                GoldAppleRPC();
            }
            StartCoroutine(ReloadSkill(5, -1, false));
            handleHistoryR = {0.45f, -0.5f};
            break;
        default:
            break;
    }
}

// Runs one cool-down and unlocks the skill at its end. A negative timing means the character's
// default, and the skill number is not used. Without forceReload the call is refused until a first
// cool-down has completed.
Routine CharacterControl::ReloadSkill(int /*skill*/, float timing, bool forceReload) {
    if (timing < 0) timing = defaultSkillCooldown(plChar);
    if (plChar == 4) startTimeBlowAtack = Time::time();
    int stored = storedTutorialStep();
    // Early in the tutorial, at rang 30 or more, waits shrink: a 15 s cool-down becomes 0.9 s at
    // stored step 1 or 3 and 9 s otherwise.
    if (stored <= 3 && SaveSystem::sv().rang >= 30) timing *= (stored == 1 || stored == 3) ? 0.06f : 0.6f;
    bool local = isLocal();
    bool ringShown = !onTutorialMap() || matchTutorStep() > 6;
    if (local && advancedControl() && ringShown) dimSkillRing();
    if (!canRepeatReloadSkill && !forceReload) co_return;

    if (plChar == 1 && isInInviz && !isDead) {
        if (Animator* a = bodyAnimator()) a->Play("idle", 2);
        // self is a parameter rather than a capture because coroutine parameters are copied into
        // the coroutine's frame, while captures would vanish with this temporary lambda.
        StartCoroutine([](CharacterControl* self) -> Routine {
            co_await WaitForEndOfFrame{};
            if (self->playerData && self->playerData->nicknameAnime) self->playerData->nicknameAnime->Play("Appear");
            if (Animator* a = self->bodyAnimator()) a->Play("skill1Out", 2);
            self->isInInviz = false;
        }(this));
    }

    canUseSkill = false;
    // Each reload takes the next number, which retires those still waiting. If one holds 7 and
    // another starts as 8, the first finds the mismatch after its wait and leaves without
    // unlocking.
    int generation = ++checkOnReloadSkill;
    timing *= multipleColldownOfSkill;

    if (!local) {
        co_await WaitForSeconds{timing};
        if (generation == checkOnReloadSkill) canUseSkill = canRepeatReloadSkill = true;
        co_return;
    }

    float elapsed = 0;
    skillFill = 0;
    skillIconAlpha = kDimmedIconAlpha;
    while (elapsed < timing) {
        co_await WaitForFixedUpdate{};
        if (generation != checkOnReloadSkill) co_return;
        // Time freeze holds its cool-down while it fires or is slowed.
        if (plChar == 2 && (isAtack || multipleSpeed < 0.99f)) continue;
        // Held steps skip this line, so the fill stands still with them. After 1 s of a 4 s
        // cool-down it is 0.25.
        elapsed += Time::fixedDeltaTime();
        skillFill = Mathf::Clamp01(elapsed / timing);
    }
    skillFill = 1;
    if (!isInInviz) skillIconAlpha = 1;
    if (ringShown) skillRingReady();
    if (generation == checkOnReloadSkill) canUseSkill = canRepeatReloadSkill = true;
}

Routine CharacterControl::TimeoutOfActivatedSkill(int skill, float timing) {
    float elapsed = 0;
    timing *= multipleColldownOfSkill;
    skillFill = 1;
    skillIconAlpha = kDimmedIconAlpha;
    if (isLocal() && advancedControl() && (!onTutorialMap() || matchTutorStep() > 6)) dimSkillRing();
    if (onTutorialMap()) co_return;  // the tutorial keeps the skill active
    // Invisibility begins at the end of the frame of its call, which may come after this routine's first
    // physics step when the press arrived between frames; until then the soldier is not yet visible again.
    bool becameInvisible = false;
    while (true) {
        co_await WaitForFixedUpdate{};
        elapsed += Time::fixedDeltaTime();
        skillFill = timing > 0 ? Mathf::Clamp(1 - elapsed / timing, 0, 1) : 0;
        becameInvisible = becameInvisible || isInInviz;
        // Time ends the loop for every character. Character 1 also leaves as soon as isInInviz
        // drops after having been set, for example when the soldier is revealed 10 s into the 60.
        if (!((isInInviz || !becameInvisible || plChar != 1) && elapsed < timing)) break;
    }
    skillFill = 0;
    // If the soldier is already visible, InvizCur finds nothing to change, but the stored call
    // still becomes false, so a late joiner does not replay the invisibility.
    if (plChar == 1) sendInviz(false);
    StartCoroutine(ReloadSkill(skill, plChar == 1 ? 1.0f : -1.0f, false));
}

void CharacterControl::sendInviz(bool invisible) {
    if (!pView) {
        InvizRPC(invisible);
        return;
    }
    NetClient::of(app()).RemoveStoredCalls(*pView, kInvizCall);
    pView->RPC(kInvizCall, RpcTarget::AllStored, invisible);
}

void CharacterControl::InvizRPC(bool invisible) {
    gameObject().SetActive(true);
    StartCoroutine(InvizCur(invisible));
}

// isInInviz changes only after the wait, so two equal requests in one frame can both get past the
// first check; the second check lets only the first of them act.
Routine CharacterControl::InvizCur(bool invisible) {
    if (invisible == isInInviz) co_return;
    if (Animator* a = bodyAnimator()) a->Play("idle", 2);
    co_await WaitForEndOfFrame{};
    if (invisible == isInInviz) co_return;  // a hit or an attack got there first
    Animator* label = playerData ? playerData->nicknameAnime : nullptr;
    Animator* body = bodyAnimator();
    if (invisible) {
        if (label) label->Play("Disappear");
        if (body) body->Play("skill1In", 2);
    } else {
        if (label) label->Play("Appear");
        if (body) body->Play("skill1Out", 2);
    }
    isInInviz = invisible;
}

void CharacterControl::FreezingTimeRPC() {
    gameObject().SetActive(true);
    StartCoroutine(FreezingTime());
}

Routine CharacterControl::FreezingTime() {
    OwnerOfFreeze = true;
    MatchState* gm = MatchState::inst();
    if (!gm) co_return;
    bool everyoneExempt = roomMode(app()) == GameMode::PVE;
    Vector3 at = transform().position();
    int team = TeamID();
    for (PlayerData* pd : gm->players) {
        CharacterControl* cc = pd ? pd->characterControl : nullptr;
        if (!cc || cc == this) continue;
        // OwnerOfFreeze marks whoever the freeze spares, not just the caster. An enemy 5 units
        // away is left unmarked and one 7 units away is spared; in PVE the whole list is.
        if (everyoneExempt || cc->TeamID() == team || Vector3::Distance(cc->transform().position(), at) > kFreezeRadius)
            cc->OwnerOfFreeze = true;
    }
    gm->freezeTime = true;
    playCamera("FreezeTimeIn", 0);
    AudioSystem::MixTo(AudioSystem::Mood::FreezeTime, 1.5f);
    Component& match = gm->matchComponent();
    match.StartCoroutine(freezeRoutine(&match, gm));
}

void CharacterControl::TeleportingRPC(int32_t multiply, bool backward) {
    gameObject().SetActive(true);
    // A teleport is one step either way.
    if (multiply < -1 || multiply > 1) {
        Log::Warning("CharacterControl '{}': teleport of {} steps clamped to one", gameObject().name, multiply);
        multiply = multiply < 0 ? -1 : 1;
    }
    StartCoroutine(TeleportingCur(multiply, backward));
}

Routine CharacterControl::TeleportingCur(int32_t multiply, bool backward) {
    if (AudioSource* s = CharacterAS.get()) {
        s->pitch = app().random().Range(0.95f, 1.05f);
        s->PlayOneShot(teleportAClip);
    }
    // Borrowed for the jump: while it is set, TryToUseSkill and both sample methods refuse input.
    isInInviz = true;
    Vector3 p = transform().position();
    p.x += static_cast<float>(multiply) * kTeleportStep;
    transform().setPosition(p);
    if (Animator* fx = teleportEffect.get()) fx->PlayFromStart(backward ? "TeleportingBackward" : "Teleporting");
    if (isDead) co_return;
    if (Animator* a = bodyAnimator()) a->Play("idle", 2);
    co_await WaitForEndOfFrame{};
    if (Animator* a = bodyAnimator()) a->Play("TeleportingEffect", 2);
    co_await WaitForSeconds{0.666f};
    isInInviz = false;
}

Routine CharacterControl::blowAtack() {
    isAtack = true;
    // Strength grows with the time since ReloadSkill last set the start, as a share of the 11 s
    // cool-down, and stops at 2. Past tutorial step 6, 16.5 s at multiplier 1 gives 1.5 and 225
    // damage; the cap is 300.
    float a = (Time::time() - startTimeBlowAtack) / (multipleColldownOfSkill * kBlowCooldown);
    if (a > 2 || matchTutorStep() <= 6) a = 2;
    int16_t damage = Hits::toShort(a * 150);
    if (pView) pView->RPC(kAtackOfPlayersCall, RpcTarget::All, static_cast<int32_t>(kBlowRandomAtack), false, true);
    else AtackOfPlayers_1(kBlowRandomAtack, false, true);
    if (matchTutorStep() == 6) {
        if (MatchState* gm = MatchState::inst()) gm->freezeTime = false;
        app().prefs().SetInt(kGameplayTutorial, 4);
        TutorialSteps::SetAnalyticsTutorStep(20);
        if (TutorialSteps* t = TutorialSteps::inst()) t->TutorClose();
    }
    playCamera("idle", 3);
    co_await WaitForEndOfFrame{};
    playCamera("Blow", 3);
    // One frame has already gone by, so its length is taken off and the hit comes about 0.33 s
    // after the start.
    co_await WaitForSeconds{0.33f - Time::deltaTime()};
    // Position is read after the wait, so the blow lands where the soldier is now, though its
    // damage was fixed at the start.
    Vector3 p = transform().position();
    const std::string& nick = playerData ? playerData->nickname : NetClient::of(app()).NickName();
    BBfight* fight = BBfight::inst();
    atackIsDone = fight && fight->Action({p.x, p.y}, {5, 3}, damage, true, nick, 2, true, this);
    if (!fight) Log::Warning("CharacterControl: the arena has no BBfight; the blow hits nobody");
    MatchState* gm = MatchState::inst();
    if (gm && gm->freezeTime) GPGManager::GetTheAchiv(GPGManager::achivAdvantage);
    isAtack = false;
}

void CharacterControl::GoldAppleRPC() {
    gameObject().SetActive(true);
    StartCoroutine(GoldApple());
}

Routine CharacterControl::GoldApple() {
    int16_t bonus = playerData ? playerData->addHP : 0;
    // The value replaces the current HP instead of adding to it: an addHP of 40 asks for 500
    // whatever was left.
    setHP(bonus + kAppleHP);
    if (AudioSource* s = CharacterAS.get()) s->PlayOneShot(healthUpClip);
    StartCoroutine([](CharacterControl* self) -> Routine {
        co_await WaitForSeconds{0.1f};
        if (AudioSource* s = self->CharacterAS.get()) s->PlayOneShot(self->healthUpClip);
    }(this));
    isUnderGoldenApple = true;
    float before = speedConst;
    speedConst += kAppleSpeed;
    co_await WaitForSeconds{kAppleSeconds};
    speedConst = before;
    isUnderGoldenApple = false;
}

}  // namespace bw
