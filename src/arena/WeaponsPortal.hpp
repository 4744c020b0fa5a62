#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"

namespace bw {

class Animator;
class Collider2D;
class Items;
class NetView;
class SpriteRenderer;

// A weapon case on the arena floor. A portal charges up on a timer, offers a weapon, flashes when nobody takes
// it and closes again; it runs on the master client and shows every step to all peers through stored calls,
// so a late joiner sees its current picture, weapon and closed state. A holder (type 0) offers one bought
// weapon in front of its buyer and goes once it is taken.
class WeaponsPortal : public Component {
public:
    enum Type : int { kShopHolder = 0, kDefault = 1, kElite = 2, kOffline = 3, kQuick = 4, kTutorial = 5 };
    static constexpr uint8_t kShown = 5;  // "SpawnWeapon" stage of the weapon on offer

    int TypeOfSpawner = kDefault;
    Ref<GameObject> item;
    Items* itemScript = nullptr;
    std::vector<std::string> spritesOfReadyDefault, spritesOfReadyElite;  // charge-up pictures 0 to 4
    Ref<GameObject> FlashingDefault, FlashingElite;
    Ref<GameObject> WallForBullets;
    Ref<Collider2D> wallColl;
    Ref<GameObject> shadow;
    bool FromShop = false;
    bool canSpawn = true;
    // A staged scene charges its default portals at once.
    bool stagedScene = false;
    Ref<Animator> animator;
    Ref<SpriteRenderer> spriteRenderer;
    NetView* pView = nullptr;
    std::string listsFile = "data/portals.json";

    // What every peer shows: the charge stage (0 to 4, 5 with the weapon on offer, -1 before the first),
    // its weapon, the flashing and whether the case closed.
    int stage() const { return stage_; }
    uint8_t weapon() const { return weapon_; }
    bool flashing() const { return flashing_; }
    bool closed() const { return closed_; }

    // A bought weapon appears now (the buyer's holder).
    void OrderOfSpawn(uint8_t itemID);
    // Closes the case, with the weapon fading out or (taken) without.
    void ClosingCase(bool withWeapon);

    // Remote calls.
    void SpawnWeapon(uint8_t itemID, uint8_t stateOfReady);
    void FlashingCaseRPC(bool play);
    void ClosingCaseRPC(bool withWeapon);
    void SpawnOfSpawner(bool canSpawn);

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    Routine cycle();
    // Charge time and weapon of the next round, drawn by the master client.
    void choose(float& t, uint8_t& weapon);
    uint8_t draw(const std::string& list) const;
    bool master() const;
    bool frozen() const;
    bool pickupShowing() const;
    void send(uint8_t weapon, uint8_t stage);
    void loadLists();

    std::map<std::string, std::vector<uint8_t>> lists_;
    mutable std::vector<uint8_t> drawn_;
    int stage_ = -1;
    uint8_t weapon_ = 0;
    bool flashing_ = false;
    bool closed_ = false;
    bool ordered_ = false;  // a holder whose weapon has been shown
    CoroutineHandle cycleCor_;
};

}  // namespace bw
