#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/engine/Math.hpp"

namespace bw {

class App;

// A number that may differ between single play and online play.
struct PlayValue {
    float single = 0;
    float online = 0;
    float in(bool singleplay) const { return singleplay ? single : online; }
};

// The close-combat numbers of a kind; `reach` with a shield raised is `shieldReach`.
struct EnemyMelee {
    bool on = false;
    float reach = 0;
    float shieldReach = 0;
    int16_t damage = 0;
    float cooldown = 0;
    float windup = 0;
};

// One kind of computer enemy: its role and numbers.
struct EnemyKind {
    int kind = 0;
    PlayValue hp, speed, sight, gunRange, killValue;
    float shieldSpeed = 0;  // speed with a shield raised; 0 when the kind carries none
    Vector2 colliderOffset{}, colliderSize{};
    EnemyMelee melee;
    std::vector<int> guns;  // guns handed out at spawn, one drawn at even odds; none for kinds without
};

// The enemies' kinds and the magazine of each gun an enemy may hold, from assets/data/enemies.json:
// {"kinds": [{"kind", "hp", "speed", "sight", "gunRange", "killValue", "shieldSpeed", "collider": {"offset",
// "size"}, "melee": {"reach", "shieldReach", "damage", "cooldown", "windup"}, "guns"}], "magazines": [...]}.
// A number given as [a, b] is a in single play and b online.
struct EnemyKinds {
    std::vector<EnemyKind> kinds;
    std::vector<int16_t> magazines;  // by gun id

    const EnemyKind* of(int kind) const;
    // The magazine of `gun`; a gun past the table keeps `previous`.
    int16_t magazineOf(int gun, int16_t previous) const;

    static std::optional<EnemyKinds> Parse(std::string_view json, std::string_view source);
    static std::optional<EnemyKinds> Load(const std::filesystem::path& file);
    // The App's table, read from its data folder the first time; empty when it cannot be read.
    static const EnemyKinds& Of(App& app);
};

}  // namespace bw
