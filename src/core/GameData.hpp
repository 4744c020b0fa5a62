#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Weapon.hpp"
#include "platform/engine/Component.hpp"
#include "platform/engine/SceneSingleton.hpp"
#include "platform/engine/Prefab.hpp"
#include "platform/net/NetTypes.hpp"
#include "platform/services/NetworkTime.hpp"
#include "platform/ui/Color.hpp"
#include "platform/text/Culture.hpp"

namespace bw {

// The registry of fixed game content that every scene reads. One per App: created with the first scene,
// kept across scene loads; a later copy removes itself.
class GameData : public Component, public SceneSingleton<GameData> {
public:
    static constexpr std::string_view CURRENCY = "£";
    static constexpr std::string_view CURRENCY_BTC = "°";


    std::vector<Weapon> guns;  // by weapon id; id 0 is bare hands
    std::vector<std::string> spritesOfWeapons;  // by weapon id - 1
    std::vector<std::string> bulletSprites;     // by TypeBullet - 1
    std::vector<std::string> ranksSprites;      // by rank
    std::vector<std::string> spritesOfMobs;
    static const std::vector<std::string>& SpritesOfMobs();
    Prefab nicknameTxtPref;
    Prefab sparkPref;
    Color aimStateIdle;
    Color aimStateFIRE;
    std::string banWords;
    std::vector<std::string> BanWords;
    Culture culture;
    ClientState networkClientStateLast = ClientState::PeerCreated;

    // Authored files, relative to the assets folder.
    std::string contentFile = "data/gamedata.json";
    std::string weaponsFile = "data/weapons.json";
    // The time server, from the content file.
    std::string timeServer = "pool.ntp.org";
    int timeServerPort = 123;

    // The weapon of an id, or nullptr for an id outside the table (ids from the network or a portal list
    // may be).
    const Weapon* gunOrNull(int id) const;
    bool hasGun(int id) const { return gunOrNull(id) != nullptr; }

    // The time server's UTC time, or the device's when the server cannot be reached.
    static UtcTime GetNetworkTime();
    static uint32_t SwapEndianness(uint64_t x) { return ::bw::SwapEndianness(x); }

    // Recomputes the derived weapon fields and the mirrored tables.
    void Derive();

    void Deserialize(const FieldReader& fields) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void loadContent();
    // The authored fields each weapon's derived ones were last computed from: a drawn frame re-derives only
    // the rows edited since.
    struct DerivedFrom {
        int16_t damage;
        uint32_t fireRpmBits;  // bits, so that -0 and NaN count as edits too
        ::bw::TypeBullet type;
        bool operator==(const DerivedFrom&) const = default;
    };
    std::vector<DerivedFrom> derivedFrom_;
    int drawHook_ = 0;
};

}  // namespace bw
