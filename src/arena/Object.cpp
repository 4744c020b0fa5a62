/*
 * Gives each arena prop its behaviour, with one component switching on verObject. ThrowOut,
 * sendHitObj and the door methods send a remote call while the prop has a NetView and is in a
 * room, and otherwise run the receiving method directly, so both cases share one body. Start sets
 * up what needs no room; Update then waits for the room and lets roomStart deal out the starting
 * wear and the eraser's shared level. After that Hit wears obstacles down, ThrowOut fills the
 * eraser, and repeated OpenCloseObstacle calls hold a door open.
 */
#include "arena/Object.hpp"

#include <algorithm>

#include "combat/MatchHud.hpp"
#include "combat/MatchState.hpp"
#include "core/NetMessages.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/SpriteRenderer.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/ComponentList.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetRoom.hpp"
#include "platform/net/NetView.hpp"
#include "platform/physics2d/PolygonCollider2D.hpp"

namespace bw::arena {

namespace {

constexpr std::string_view kHitCall = Calls::Hit;
constexpr std::string_view kHitObjCall = Calls::HitObj;
constexpr std::string_view kThrowOutCall = Calls::ThrowOutRPC;
constexpr std::string_view kDoorCall = Calls::OpenCloseObstacleRPC;
// An exclusive bound: the draw is 0 to 249, so a prop with the default 500 HP starts with at least
// 251, which Hit shows as wear stage 2 at worst.
constexpr int kStartingWearBelow = 250;

// Mixes the room's seed with the prop's own number, so that every prop wears differently and every peer alike.
uint32_t propSeed(int32_t roomSeed, uint32_t salt) {
    uint32_t h = static_cast<uint32_t>(roomSeed) ^ 0x9E3779B9u;
    h ^= salt + 0x7F4A7C15u + (h << 6) + (h >> 2);
    h *= 0x85EBCA6Bu;
    return h ^ (h >> 13);
}

// FNV-1a over the bytes of the path. It stands in for the view's id when a prop has no NetView,
// and gives the same salt wherever the path is the same.
uint32_t nameSalt(const std::string& path) {
    uint32_t h = 2166136261u;
    for (unsigned char c : path) h = (h ^ c) * 16777619u;
    return h;
}

}  // namespace

void Object::Deserialize(const FieldReader& f) {
    // Read into an int first, because 260 put straight into the uint8_t would wrap to 4 and pass
    // for an eraser.
    int kind = verObject;
    if (f.read("verObject", kind)) {
        if (kind >= 0 && kind <= kPracticeTarget) verObject = static_cast<uint8_t>(kind);
        else Log::Warning("Object '{}': verObject must be 0..5, not {}", gameObject().name, kind);
    }
    int eraser = stateOfEraser;
    if (f.read("stateOfEraser", eraser)) stateOfEraser = static_cast<uint8_t>(std::clamp(eraser, 0, 5));
    BW_READ_FIELDS(f, HP, statesOfObstacle1, statesOfObstacle2, stateOfObstacle2, stateOfObstacle3, stateOfObstacle4,
                   polygonCollider2D, statesOfShop, statesOfEraser, spriteRenderer, anime, audioSource, doorBody);
}

void Object::Awake() {
    ComponentList<Object>::join(app(), this);
    pView = gameObject().GetComponent<NetView>();
    // References set in the scene win; the prop's own components only fill the gaps.
    if (!spriteRenderer) spriteRenderer = gameObject().GetComponent<SpriteRenderer>();
    if (!anime) anime = gameObject().GetComponent<Animator>();
    if (!audioSource) audioSource = gameObject().GetComponent<AudioSource>();
    if (!polygonCollider2D) polygonCollider2D = gameObject().GetComponent<PolygonCollider2D>();
    if (!pView) return;
    pView->registerCall(kHitCall, this, &Object::Hit);
    pView->registerCall(kHitObjCall, this, &Object::HitObj);
    pView->registerCall(kThrowOutCall, this, &Object::ThrowOutRPC);
    pView->registerCall(kDoorCall, this, &Object::OpenCloseObstacleRPC);
}

void Object::OnDestroy() { ComponentList<Object>::leave(app(), this); }

void Object::Start() {
    Random& r = app().random();
    if (verObject == kShopStand && !statesOfShop.empty())
        if (SpriteRenderer* s = spriteRenderer.get())
            s->sprite = statesOfShop[static_cast<size_t>(r.Range(0, static_cast<int>(statesOfShop.size())))];
    // An authored level of 3 with a draw of 4 makes 7, cut to 5. The draw is local, so peers may
    // show different levels until the master's call from roomStart arrives.
    stateOfEraser = static_cast<uint8_t>(std::min(stateOfEraser + r.Range(0, 5), static_cast<int>(kEraserFull)));
    if (verObject == kEraser) ThrowOutRPC(stateOfEraser);
}

void Object::Update() {
    if (!roomStarted_ && NetClient::of(app()).InRoom()) roomStart();
}

void Object::roomStart() {
    // Set before the work, so that Update enters here just once.
    roomStarted_ = true;
    NetClient& c = NetClient::of(app());
    if (breakable()) {
        int32_t seed = 0;
        NetRoom* room = c.CurrentRoom();
        if (room && room->CustomProperties().tryGet(RoomProps::ROOM_RANDOM_SEED, seed)) {
            // Every peer, late joiners too, wears its copy the same way from the room's seed.
            Random wear(propSeed(seed, pView ? static_cast<uint32_t>(pView->ViewID()) : nameSalt(gameObject().path())));
            Hit(static_cast<int16_t>(wear.Range(0, kStartingWearBelow)));
        } else if (c.IsMasterClient() && pView) {
            // Without a seed the peers can't work out the same wear for themselves, so the master
            // draws one amount and sends it to all.
            pView->RPC(kHitCall, RpcTarget::All, static_cast<int16_t>(app().random().Range(0, kStartingWearBelow)));
        }
    }
    if (verObject == kEraser && c.IsMasterClient() && pView) {
        // The older stored call has to go before the new one is stored; a late joiner then replays
        // a single level, not the whole series.
        c.RemoveStoredCalls(*pView, kThrowOutCall);
        pView->RPC(kThrowOutCall, RpcTarget::AllStored, stateOfEraser);
    }
}

void Object::Hit(int16_t damage) {
    if (!breakable()) return;
    if (damage < 0) {
        Log::Warning("Object '{}': \"Hit\" with negative wear {} refused", gameObject().name, damage);
        return;
    }
    HP -= damage;
    const auto& pictures = verObject == kBreakable1 ? statesOfObstacle1 : statesOfObstacle2;
    // With 500 HP, a hit of 160 leaves 340, which is stage 2. HP has no floor at 0, and further
    // hits simply stay at stage 4.
    wearStage_ = HP > 450 ? 0 : HP > 350 ? 1 : HP > 200 ? 2 : HP > 0 ? 3 : 4;
    if (SpriteRenderer* s = spriteRenderer.get(); s && static_cast<size_t>(wearStage_) < pictures.size())
        s->sprite = pictures[static_cast<size_t>(wearStage_)];
    // Stages 0 and 1 bring no outline, so the collider keeps the shape it has. An outline of fewer
    // than three points encloses nothing and is skipped.
    const std::vector<Vector2>* outline = wearStage_ == 2   ? &stateOfObstacle2
                                          : wearStage_ == 3 ? &stateOfObstacle3
                                          : wearStage_ == 4 ? &stateOfObstacle4
                                                            : nullptr;
    if (PolygonCollider2D* p = polygonCollider2D.get(); p && outline && outline->size() >= 3) p->SetPath(0, *outline);
}

void Object::sendHitObj() {
    if (pView && NetClient::of(app()).InRoom()) pView->RPC(kHitObjCall, RpcTarget::All);
    else HitObj();
}

void Object::HitObj() {
    if (verObject != kPracticeTarget) return;
    MatchHud* hud = MatchHud::inst();
    AudioSource* as = hud ? hud->audioSource.get() : nullptr;
    if (!as) return;
    // The sound plays through the HUD's source, not the prop's own, and each peer draws its own
    // slight pitch change.
    as->pitch = app().random().Range(0.985f, 1.015f);
    as->PlayOneShot(hud->audioBulletHitTarget);
}

bool Object::ThrowOut() {
    if (stateOfEraser >= kEraserFull) return false;
    // The call carries the resulting level, not a step of one, so replaying it from storage gives
    // the right state. The field itself changes in ThrowOutRPC.
    auto level = static_cast<uint8_t>(stateOfEraser + 1);
    NetClient& c = NetClient::of(app());
    if (pView && c.InRoom()) {
        c.RemoveStoredCalls(*pView, kThrowOutCall);
        pView->RPC(kThrowOutCall, RpcTarget::AllStored, level);
    } else {
        ThrowOutRPC(level);
    }
    return true;
}

void Object::ThrowOutRPC(uint8_t level) {
    if (level > kEraserFull) {
        Log::Warning("Object '{}': eraser level {} refused", gameObject().name, level);
        return;
    }
    stateOfEraser = level;
    if (SpriteRenderer* s = spriteRenderer.get(); s && level < statesOfEraser.size()) s->sprite = statesOfEraser[level];
}

void Object::OpenCloseObstacle() {
    auto send = [this](bool open) {
        if (pView && NetClient::of(app()).InRoom()) pView->RPC(kDoorCall, RpcTarget::All, open);
        else OpenCloseObstacleRPC(open);
    };
    if (!isOpen) send(true);
    // Each call takes a new number and starts its own closeCheck, which makes the newest call the
    // one that decides when the door closes.
    ++curCountCalls;
    StartCoroutine(closeCheck(curCountCalls));
}

Routine Object::closeCheck(int count) {
    co_await WaitForFixedUpdate{};
    for (MatchState* gm = MatchState::inst(); gm && gm->freezeTime; gm = MatchState::inst()) co_await WaitForFixedUpdate{};
    // A later call has raised the counter, so this check gives way to the newer one. If call 7 is
    // followed by call 8 before the wait ends, check 7 quits and check 8 may close the door.
    if (count != curCountCalls) co_return;
    if (pView && NetClient::of(app()).InRoom()) pView->RPC(kDoorCall, RpcTarget::All, false);
    else OpenCloseObstacleRPC(false);
}

void Object::OpenCloseObstacleRPC(bool newState) {
    isOpen = newState;
    // The clip names speak of the obstacle, not the passage: "off" plays when the door opens, just
    // as doorBody is switched off then.
    if (Animator* a = anime.get()) a->Play(newState ? "ObstaclePunk_off" : "ObstaclePunk_on", 0);
    if (doorBody) doorBody->SetActive(!newState);
}

}  // namespace bw::arena
