/*
 * Shows, fades and hides a weapon pickup, and tells the peers when it is taken. Spawn and FadeOut
 * each start a timed routine that finishes the change once the clip's length has passed, and each
 * first stops the timer it would clash with. Taking goes through TakingItem to TakingItem_RPC,
 * which hides the pickup and closes the portal if it came from one.
 */
#include "arena/Items.hpp"

#include "arena/WeaponsPortal.hpp"
#include "core/NetMessages.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/SpriteRenderer.hpp"
#include "platform/engine/ComponentList.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetView.hpp"
#include "platform/physics2d/Collider2D.hpp"

namespace bw {

namespace {
constexpr std::string_view kTakingCall = Calls::TakingItem_RPC;
}  // namespace

void Items::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, sprites, item, anime, spriteRender, coll, spawnSeconds, fadeOutSeconds);
}

void Items::Awake() {
    ComponentList<Items>::join(app(), this);
    pView = gameObject().GetComponent<NetView>();
    if (pView) pView->registerCall(kTakingCall, this, &Items::TakingItem_RPC);
    if (!item) Log::Error("Items on '{}': no pickup object", gameObject().name);
}

void Items::OnDestroy() { ComponentList<Items>::leave(app(), this); }

bool Items::showing() const { return item && item->activeSelf(); }

void Items::hide() {
    StopCoroutine(fadeCor_);
    if (item) item->SetActive(false);
}

void Items::Spawn() {
    if (!item) return;
    // A fade still pending from the last weapon would otherwise hide the new one partway through
    // its showing.
    StopCoroutine(fadeCor_);
    item->SetActive(true);
    if (Animator* a = anime.get()) a->Play(FromCase ? "SpawnFromCase" : "Spawn", 0);
    StopCoroutine(spawnCor_);
    spawnCor_ = StartCoroutine(afterSpawn());
    if (SpriteRenderer* r = spriteRender.get()) {
        size_t i = static_cast<size_t>(itemID) - 1;
        // Ids count from 1, so itemID 3 takes sprites[2]. With 0 or an id past the list the former
        // picture stays.
        if (itemID >= 1 && i < sprites.size()) r->sprite = sprites[i];
    }
    if (Collider2D* c = coll.get()) c->setEnabled(true);
}

Routine Items::afterSpawn() {
    co_await WaitForSeconds{spawnSeconds};
    if (Animator* a = anime.get()) a->Play("WeaponAfterSpawn", 0);
}

void Items::FadeOut() {
    if (Animator* a = anime.get()) a->Play("CloseFromCase", 0);
    // Switched off at once, not after the fade, so that the collider is gone while the picture
    // still shows; Spawn switches it on again.
    if (Collider2D* c = coll.get()) c->setEnabled(false);
    StopCoroutine(fadeCor_);
    fadeCor_ = StartCoroutine(hideAfterFade());
}

Routine Items::hideAfterFade() {
    co_await WaitForSeconds{fadeOutSeconds};
    if (item) item->SetActive(false);
}

void Items::TakingItem() {
    if (!pView) {
        TakingItem_RPC();
        return;
    }
    // Earlier stored calls of this view are dropped before the new one is stored, so repeated
    // pickups do not pile up.
    NetClient::of(app()).RemoveStoredCalls(*pView, kTakingCall);
    pView->RPC(kTakingCall, RpcTarget::AllStored);
}

void Items::TakingItem_RPC() {
    hide();
    if (!FromCase) return;
    if (auto* portal = gameObject().GetComponent<WeaponsPortal>()) portal->ClosingCase(false);
}

}  // namespace bw
