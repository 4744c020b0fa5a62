#include "combat/CameraFollow.hpp"

#include "combat/CharacterControl.hpp"
#include "match/GameManager.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/engine/Time.hpp"
#include "platform/engine/Transform.hpp"

namespace bw {

namespace {
struct CameraFollowState {
    Ref<CameraFollow> instance;
};

CharacterControl* findLocalSoldier(const GameObject& o) {
    if (!o.activeInHierarchy()) return nullptr;
    if (auto* cc = o.GetComponent<CharacterControl>(); cc && cc->isLocal()) return cc;
    for (auto& ch : o.children())
        if (auto* cc = findLocalSoldier(*ch)) return cc;
    return nullptr;
}
}  // namespace

CameraFollow* CameraFollow::inst() {
    App* app = App::currentOrNull();
    return app ? app->state<CameraFollowState>().instance.get() : nullptr;
}

void CameraFollow::Awake() { app().state<CameraFollowState>().instance = this; }

void CameraFollow::OnDestroy() {
    auto& st = app().state<CameraFollowState>();
    if (st.instance.get() == this) st.instance.reset();
}

void CameraFollow::Deserialize(const FieldReader& f) {
    GameObject* p = nullptr;
    if (f.read("player", p)) player = p;
    f.read("damping", damping);
    f.read("offset", offset);
    f.read("addOffset", addOffset);
    f.read("deadZone", deadZone);
    f.read("addZRotation0", addZRotation0);
    f.read("addZRotation1", addZRotation1);
    f.read("addZRotation2", addZRotation2);
}

bool CameraFollow::playerFacesRight() const {
    GameObject* p = player.get();
    if (!p) return true;
    if (auto* e = p->GetComponent<Entity>()) return e->facingRight;
    return p->transform().localScale().x >= 0;
}

Vector2 CameraFollow::followTarget() const {
    Vector2 p = player->transform().position();
    float ahead = offset.x + addOffset.x;
    float x = (playerFacesRight() ? p.x + ahead : p.x - ahead) + joystickOffset.x;
    float y = clampY(p.y + offset.y + addOffset.y + joystickOffset.y);
    return {x, y};
}

void CameraFollow::SetPosition() {
    GameObject* p = player.get();
    if (!p) return;
    Vector2 pp = p->transform().position();
    Vector3 pos = transform().position();
    pos.x = pp.x + offset.x + addOffset.x + joystickOffset.x;
    pos.y = clampY(pp.y + offset.y + addOffset.y + joystickOffset.y);
    transform().setPosition(pos);
    targetPos = pos;
}

bool CameraFollow::freezeRunning() {
    GameManager* gm = GameManager::inst();
    return gm && gm->freezeTime;
}

void CameraFollow::FindPlayer() {
    for (auto& root : app().scenes().roots()) {
        if (CharacterControl* cc = findLocalSoldier(*root)) {
            player = &cc->gameObject();
            SetPosition();
            return;
        }
    }
}

void CameraFollow::LateUpdate() {
    if (freezeRunning()) return;
    transform().setRotationZ(addZRotation0 + addZRotation1 + addZRotation2);
    if (!player) {
        FindPlayer();
        return;
    }
    // The local soldier writes its stick look-ahead every frame it is not frozen.
    if (auto* cc = player->GetComponent<CharacterControl>(); cc && cc->isLocal()) joystickOffset = cc->joystickOffset;
    targetPos = followTarget();
    Vector3 pos = transform().position();
    Vector2 half = deadZone * 0.5f;
    targetPosClamped = {Mathf::Clamp(targetPos.x, pos.x - half.x, pos.x + half.x),
                        Mathf::Clamp(targetPos.y, pos.y - half.y, pos.y + half.y)};
    float k = Mathf::Clamp(damping * Time::deltaTime(), 0, 1);
    pos.x += (targetPos.x - pos.x) * k;
    pos.y += (targetPos.y - pos.y) * k;
    transform().setPosition(pos);
}

}  // namespace bw
