/*
 * Eases the camera towards the local soldier each late update and lays the shakes of the camera
 * clips on top. The clips come first, because they rebuild the additive offset that the follow
 * target then includes. Without a player the frame goes to searching the scene, and the camera
 * jumps to the soldier once found; later frames close only part of the gap. While the match is
 * frozen, nothing here moves.
 */
#include "combat/CameraFollow.hpp"

#include <cmath>
#include <string>

#include "combat/CameraAnimations.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/MatchState.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/engine/Time.hpp"
#include "platform/engine/Transform.hpp"

namespace bw {

namespace {
// Depth first, and an inactive object hides its whole subtree, so a soldier under a disabled
// parent is not found.
CharacterControl* findLocalSoldier(const GameObject& o) {
    if (!o.activeInHierarchy()) return nullptr;
    if (auto* cc = o.GetComponent<CharacterControl>(); cc && cc->isLocal()) return cc;
    for (auto& ch : o.children())
        if (auto* cc = findLocalSoldier(*ch)) return cc;
    return nullptr;
}
}  // namespace

void CameraFollow::Awake() { bindInstance(app(), *this, this); }

void CameraFollow::OnDestroy() { unbindInstance(app(), this); }

// The additive offset and rotations read here last only until playCameraClips first runs, which
// zeroes them; on a camera without CameraAnimations they stay in effect.
void CameraFollow::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, player, damping, offset, addOffset, deadZone, addZRotation0, addZRotation1, addZRotation2);
}

bool CameraFollow::playerFacesRight() const {
    GameObject* p = player.get();
    if (!p) return true;
    if (auto* e = p->GetComponent<Entity>()) return e->facingRight;
    return p->transform().localScale().x >= 0;
}

// Needs a live player; LateUpdate checks that first. The look-ahead and the clips' x offset flip
// with the facing, so a recoil's negative x pulls the camera back behind the soldier either way,
// while the stick offset is added unflipped.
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
    MatchState* gm = MatchState::inst();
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

// Rebuilds the shake from zero each frame, so nothing piles up between frames, while clips running
// on different layers add together. The first slot of clips_ stands for layer 2.
void CameraFollow::playCameraClips(const CameraAnimations& anims, float dt) {
    struct Shape {
        Clip clip;
        const char* prefix;
        float seconds;
    };
    static constexpr Shape kShapes[] = {{Clip::HandRecoil, "HandRecoil", 0.12f}, {Clip::Recoil, "Recoil", 0.14f},
                                        {Clip::Hit, "Hit", 0.28f},              {Clip::Blow, "Blow", 0.45f}};
    addOffset = {};
    addZRotation0 = addZRotation1 = addZRotation2 = 0;
    for (size_t i = 0; i < clips_.size(); ++i) {
        int layer = static_cast<int>(i) + 2;
        ClipRun& run = clips_[i];
        // A changed count marks a new request, so the same state played twice starts over, which
        // comparing names would miss. A state with no known prefix ends the running clip.
        if (int n = anims.plays(layer); n != run.plays) {
            run.plays = n;
            run.t = 0;
            run.clip = Clip::None;
            const std::string& state = anims.currentState(layer);
            for (const Shape& s : kShapes)
                if (state.rfind(s.prefix, 0) == 0) {
                    run.clip = s.clip;
                    break;
                }
        } else {
            run.t += dt;
        }
        float seconds = 0;
        for (const Shape& s : kShapes)
            if (s.clip == run.clip) seconds = s.seconds;
        if (run.clip == Clip::None || run.t >= seconds) continue;
        // Halfway through a Recoil (0.07 of 0.14 s) left is 0.5: x shifts by -0.12 * 0.25 = -0.03
        // and the rotation gains 0.3.
        float left = 1.0f - run.t / seconds;  // fades out over the clip
        switch (run.clip) {
            case Clip::Recoil:
                addOffset.x -= 0.12f * left * left;
                addZRotation0 += 0.6f * left;
                break;
            case Clip::HandRecoil: addOffset.x -= 0.06f * left; break;
            case Clip::Hit:
                addZRotation1 += 1.2f * std::sin(run.t * 55.0f) * left;
                addOffset.y += 0.04f * std::sin(run.t * 70.0f) * left;
                break;
            case Clip::Blow:
                addZRotation2 += 2.5f * std::sin(run.t * 40.0f) * left;
                addOffset.y -= 0.12f * left;
                break;
            case Clip::None: break;
        }
    }
}

void CameraFollow::LateUpdate() {
    // Clip timers stop too. A request made during the freeze shows up as a changed count on the
    // first frame after it and starts from its beginning.
    if (freezeRunning()) return;
    if (auto* anims = gameObject().GetComponent<CameraAnimations>()) playCameraClips(*anims, Time::deltaTime());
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
    // With damping 5 and a 0.02 s frame, k is 0.1 and a tenth of the gap closes. The cap at 1
    // keeps a long frame from overshooting the target.
    float k = Mathf::Clamp(damping * Time::deltaTime(), 0, 1);
    pos.x += (targetPos.x - pos.x) * k;
    pos.y += (targetPos.y - pos.y) * k;
    transform().setPosition(pos);
}

}  // namespace bw
