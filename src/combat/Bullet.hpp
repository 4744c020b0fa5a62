#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "combat/CyclicSpace.hpp"
#include "platform/engine/Component.hpp"
#include "platform/engine/Math.hpp"
#include "platform/engine/Object.hpp"
#include "platform/physics2d/PhysicsTypes2D.hpp"

namespace bw {

class App;
class ArenaProp;

class Entity;
class GameObject;
class PhysicsScene2D;

// One shot in flight. Every peer flies its own copy of every shot; only the copy on the master client decides
// whom it hurts and tells everybody with "Hit". The creator fills the fields before the bullet's first frame.
class Bullet : public Component {
    // What every frame's flight reads comes first, next to the engine's part, so that a frame touches few lines of
    // each of a hundred bullets.
    struct Flight;
    Flight* flight_ = nullptr;
    RayHeading2D heading_;  // of `direction`, made unit once

public:
    static constexpr float kPierceSpeed = 40;  // this fast or faster passes through what it hits
    static constexpr float kGaussSpeed = 100;
    static constexpr float kPierceRemoval = 1.5f;  // a piercing bullet flies on this long after a hit

    Ref<GameObject> ownerBullet;
    float bulletSpeed = 0;
    Vector3 direction{};
    float lag = 0;  // seconds of travel still to make up
    uint32_t layerMask = 0;
    Vector3 lastPosition{};
    std::string NicknameOfOwnerHit;
    int teamID = 0;
    uint8_t bulletType = 1;
    int16_t damage = 0;
    bool isCritical = false;
    bool facingRight = true;
    uint8_t idOfAtack = 1;
    bool isGaussBullet = false;
    uint32_t layerMaskWhenDGAF = 0;
    Vector3 startPos{};
    int hitedCount = 0;
    Ref<GameObject> lastHited;

    // The layers swept in flight and tested at the muzzle, by match mode and shooter.
    struct Masks {
        uint32_t flight;
        uint32_t pointBlank;
    };
    static Masks masksFor(bool pveMode, bool mobShooter, bool singleplay);

    // One shot as a "Fire" handler makes it, soldier's or enemy's alike.
    struct Shot {
        GameObject* owner = nullptr;
        Vector3 position{};
        Vector3 direction{};
        uint8_t type = 1;
        int16_t damage = 0;
        float speed = 0;
        bool facingRight = true;
        bool critical = false;
        std::string nickname;
        int team = 0;
        float lag = 0;
    };
    // The shot's bullet, from the match's template under its temporary group; null (and logged) when the match
    // has no template. With a muzzle flash it flashes there (gauss shots make none).
    static Bullet* Launch(App& app, const Shot& shot, GameObject* flash);

protected:
    void Awake() override;
    // The first frame: sprite, kind, layers, and the point-blank test.
    void Start() override;
    // The flight, after every frame step. The first bullet to get there flies them all, each to its new place
    // at once: bullets carry no colliders, so none of them moves what the others sweep through, and nothing of a
    // flight reads another bullet's place. The others are not called (they share their LateUpdate).
    void LateUpdate() override;
    void OnDestroy() override;

private:
    // What one hit of a cast is to this bullet.
    struct Impact {
        enum class Kind : uint8_t { Other, Shooter, Ally, Fighter, Solid } kind = Kind::Other;
        GameObject* object = nullptr;
        Entity* fighter = nullptr;  // a soldier or an enemy (its body may lack one)
        bool soldier = false;
        GameObject* shield = nullptr;  // a raised shield whose wall it met
        ArenaProp* target = nullptr;   // a practice target it struck
        Vector2 point{};
    };
    // One frame of this bullet's flight; while its hits are checked its new position is the device Flight's `flyingTo`.
    void fly(float dt, const CyclicSpace::Seam& seam, PhysicsScene2D& physics);
    // Runs the hits of the last cast (in the device's Flight) over a ray of `length`, each through three steps: what it met,
    // what that does to the shot (and whether the shot flies on), and what it tells.
    void CheckHits(float length);
    Impact detect(const RaycastHit2D& hit) const;
    bool decide(const Impact& impact, float length);
    void apply(const Impact& impact);
    // The tutorial's shooting step ends with the first shot of the local soldier that lands.
    void tutorialShot(const Impact& impact) const;
    bool canPierce() const;
    void decay();
    void criticalZone(float length);
    void spark(Vector2 point);
    void shieldImpact(GameObject& shield);
    void questHook() const;
    void remove(float delay);
    void removeDue(Flight& f);
    bool ownedByLocalSoldier() const;

    bool flying_ = false;  // in the device's list of bullets in flight
    bool decidesHits_ = false;
    bool removalQueued_ = false;
    bool removedNow_ = false;  // gone at the end of this frame
    bool pooled_ = false;      // launched on an object of the device's pool, which takes it back
    double removeAt_ = -1;     // game time of a delayed removal of a pooled one
};

}  // namespace bw
