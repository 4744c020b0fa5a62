#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "combat/ArenaProp.hpp"
#include "platform/engine/Component.hpp"
#include "platform/engine/Math.hpp"
#include "platform/engine/Object.hpp"

namespace bw {

class Animator;
class AudioSource;
class NetView;
class PolygonCollider2D;
class SpriteRenderer;

namespace arena {

// An interactive prop of the arena, its kind set per prop: breakable obstacles that start the match worn by the
// room's seed, the shop stand, the eraser that takes thrown-away weapons, the practice target, and doors that
// stay open while something stands in their trigger (a child tagged "ObstaclePunk" on layer 18).
class Object : public Component, public ArenaProp {
public:
    static constexpr uint8_t kBreakable1 = 1, kBreakable2 = 2, kShopStand = 3, kEraser = 4;
    static constexpr uint8_t kEraserFull = 5;

    uint8_t verObject = 0;
    int HP = 500;
    std::vector<std::string> statesOfObstacle1, statesOfObstacle2;  // pictures 0 intact .. 4 broken
    std::vector<Vector2> stateOfObstacle2, stateOfObstacle3, stateOfObstacle4;  // outlines of wear stages 2..4
    Ref<PolygonCollider2D> polygonCollider2D;
    std::vector<std::string> statesOfShop;
    std::vector<std::string> statesOfEraser;
    uint8_t stateOfEraser = 0;
    bool isOpen = false;
    int curCountCalls = 0;
    Ref<SpriteRenderer> spriteRenderer;
    Ref<Animator> anime;
    Ref<AudioSource> audioSource;
    NetView* pView = nullptr;
    // A door's solid part, there while the door is closed (what its opening animation takes away).
    Ref<GameObject> doorBody;

    // The wear picture now shown (0 intact .. 4 broken) of a breakable obstacle.
    int wearStage() const { return wearStage_; }

    // Takes a thrown-away weapon; false when the eraser is full.
    bool ThrowOut();

    // ArenaProp
    uint8_t propKind() const override { return verObject; }
    void OpenCloseObstacle() override;
    void sendHitObj() override;

    // Remote calls.
    void Hit(int16_t damage);
    void HitObj();
    void ThrowOutRPC(uint8_t stateOfEraser);
    void OpenCloseObstacleRPC(bool newState);

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool breakable() const { return verObject == kBreakable1 || verObject == kBreakable2; }
    // Once in the room: the starting wear and the eraser's level everyone shows.
    void roomStart();
    Routine closeCheck(int count);
    bool roomStarted_ = false;
    int wearStage_ = 0;
};

}  // namespace arena

}  // namespace bw
