#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "combat/Pickup.hpp"
#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"

namespace bw {

class Animator;
class Collider2D;
class NetView;
class SpriteRenderer;

// The weapon a portal or a bought-weapon holder offers. It sits on the holder's networked object and shows,
// hides and arms its pickup child `item` (the picture and the layer-12 collider the floor probes hit).
class Items : public Component, public Pickup {
public:
    uint8_t itemID = 0;
    bool FromCase = false;  // inside a portal
    bool FromShop = false;  // bought by this device's player
    std::vector<std::string> sprites;  // one picture per weapon id, index id - 1
    Ref<GameObject> item;
    Ref<Animator> anime;
    Ref<SpriteRenderer> spriteRender;
    Ref<Collider2D> coll;
    NetView* pView = nullptr;
    // Lengths of the pickup's own clips: the spawn before "WeaponAfterSpawn", the fade before it is hidden.
    float spawnSeconds = 0.35f;
    float fadeOutSeconds = 0.5f;

    // The pickup comes in and can be taken.
    void Spawn();
    // The pickup fades away (a portal closing with its weapon).
    void FadeOut();
    // Whether the pickup is on the floor.
    bool showing() const;
    void hide();

    // Pickup
    uint8_t pickupWeapon() const override { return itemID; }
    bool pickupFromShop() const override { return FromShop; }
    void TakingItem() override;

    // "TakingItem_RPC"
    void TakingItem_RPC();

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Routine afterSpawn();
    Routine hideAfterFade();
    CoroutineHandle spawnCor_, fadeCor_;
};

}  // namespace bw
