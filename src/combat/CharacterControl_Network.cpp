/*
 * Ties a soldier to its network view. Remote calls are registered here, facing travels as a stored
 * call, and verticalStick and the position travel in the view's stream; the team is read from the
 * owner's custom properties. When there is no view, a flip runs its handler directly, so the same
 * code serves an offline scene. Received positions go to networkPosition and do not move the
 * transform here.
 */
#include <algorithm>
#include <cmath>

#include "combat/CharacterControl.hpp"
#include "core/NetMessages.hpp"
#include "platform/engine/App.hpp"
#include "platform/input/Input.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetPlayer.hpp"
#include "platform/net/NetView.hpp"

namespace bw {

namespace {
constexpr std::string_view kFlipCall = Calls::Flip_RPC;
}  // namespace

// A soldier without a network identity (a bare template in a test scene) belongs to this device.
bool CharacterControl::isLocal() const { return pView == nullptr || pView->IsMine(); }

int CharacterControl::TeamID() const {
    NetPlayer* owner = pView ? pView->Owner() : nullptr;
    return owner ? team_.get(owner->CustomProperties()) : -1;
}

void CharacterControl::setTeamID(int value) { Log::Warning("You want ot set TEAM ID?: {}", value); }

// The null check here also covers bindSkillCalls, which uses pView unchecked.
void CharacterControl::bindNetwork() {
    if (!pView) return;
    pView->registerCall(kFlipCall, this, &CharacterControl::Flip_RPC);
    bindWeaponCalls();
    bindFiringCalls();
    bindSkillCalls();
    bindHealthCalls();
}

void CharacterControl::Flip(bool newFacingRight, bool ignoreRules) {
    if (facingRight == newFacingRight) return;
    if (!ignoreRules && !isCanFlip) return;
    if (!pView) {
        Flip_RPC(newFacingRight);
        return;
    }
    // Only the latest facing is kept for late joiners.
    NetClient::of(app()).RemoveStoredCalls(*pView, kFlipCall);
    pView->RPC(kFlipCall, RpcTarget::AllStored, newFacingRight);
}

// Flip only requests a turn; the fields change here, together. For false they become -1 and 1, and
// the x scale of -1 mirrors the soldier.
void CharacterControl::Flip_RPC(bool newFacingRight) {
    gameObject().SetActive(true);
    facingRight = newFacingRight;
    facingRightInt = newFacingRight ? 1 : -1;
    facingLeftInt = -facingRightInt;
    transform().setLocalScale({static_cast<float>(facingRightInt), 1, 0});
}

void CharacterControl::OnSerializeNetworkView(NetStream& stream, const NetMessageInfo&) {
    if (stream.IsWriting()) {
        Vector3 p = transform().position();
        stream.SendNext(verticalStick);
        stream.SendNext(p.x);
        stream.SendNext(p.y);
        return;
    }
    // Values are read in the order they were written and stay in locals until all checks pass, so
    // a short or rejected update leaves the last good aim and position in place.
    int16_t aim = 0;
    float px = 0, py = 0;
    if (!stream.ReceiveNext(aim) || !stream.ReceiveNext(px) || !stream.ReceiveNext(py)) return;
    if (!netPositionOk(px, py)) {
        // Once per view: a hostile owner may stream it every frame.
        if (pView && !pView->streamErrorLogged)
            Log::Warning("CharacterControl '{}': streamed position ({}, {}) outside the world (reach {}) was dropped",
                         gameObject().name, px, py, kNetPositionReach);
        if (pView) pView->streamErrorLogged = true;
        return;
    }
    // An aim of 120 is stored as 90.
    verticalStick = static_cast<int16_t>(std::clamp<int>(aim, -90, 90));
    networkPosition = {px, py};
}

float CharacterControl::sendRate() const { return static_cast<float>(NetClient::of(app()).SendRate()); }

void CharacterControl::DeveloperKey() {
    if (!Input::Of(app()).held(KeyCode::Q)) return;
    NetPlayer* owner = pView ? pView->Owner() : nullptr;
    if (owner) owner->SetCustomProperties({{std::string(PlayerProps::TeamID), WireValue(static_cast<int32_t>(TeamID() + 1))}});
}


}  // namespace bw
