#pragma once
#include <array>

#include "platform/engine/Component.hpp"
#include "platform/engine/SceneSingleton.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Math.hpp"
#include "platform/engine/Object.hpp"

namespace bw {

// The arena camera: follows the local soldier with a look-ahead toward its facing and aim, damped, never
// below the floor line, with additive offsets and tilts that the camera's own animations drive. It holds
// still while a time freeze runs. Sits on the main camera's object. One per arena.
class CameraAnimations;

class CameraFollow : public Component, public SceneSingleton<CameraFollow> {
public:
    static constexpr float MaxJoystickOffsetY = 0.3375f;
    static constexpr float kFloorY = 0.46f;
    static constexpr float kCeilingY = 666.0f;


    Ref<GameObject> player;
    float damping = 4.0f;
    Vector2 offset{1.5f, 1.0f};
    Vector2 addOffset{};
    Vector2 joystickOffset{};
    float addZRotation0 = 0, addZRotation1 = 0, addZRotation2 = 0;
    Vector2 deadZone{1, 1};
    Vector2 targetPos{}, targetPosClamped{};

    // Jumps straight to the target (at spawn).
    void SetPosition();
    // Binds to the local soldier once it exists and has an owner, and jumps to it.
    void FindPlayer();

    // Where the camera heads for: the player, the offsets toward its facing, the stick look-ahead.
    Vector2 followTarget() const;
    // Facing of the followed soldier (for a bare object, the sign of its x scale, which turning sets).
    bool playerFacesRight() const;
    // A time freeze is running (the match manager's flag): the camera holds.
    static bool freezeRunning();

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    static float clampY(float y) { return Mathf::Clamp(y, kFloorY, kCeilingY); }
    // The camera's own short clips (recoil, hit shake, blow) as they play on its animation layers, turned
    // into the additive offset and the three tilts.
    void playCameraClips(const CameraAnimations& anims, float dt);

    enum class Clip : uint8_t { None, Recoil, HandRecoil, Hit, Blow };
    struct ClipRun {
        int plays = 0;
        Clip clip = Clip::None;
        float t = 0;
    };
    std::array<ClipRun, 3> clips_{};  // layers 2 (hits), 3 (blows), 4 (recoil)
};

}  // namespace bw
