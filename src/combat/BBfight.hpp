#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.hpp"
#include "platform/engine/Math.hpp"
#include "platform/engine/SceneSingleton.hpp"

namespace bw {

class CharacterControl;
class Collider2D;
class Entity;

// Resolves punches and area blows. They are decided on the attacker's device alone, which sends "Hit" to
// every peer for each victim. One per arena.
class BBfight : public Component, public SceneSingleton<BBfight> {
public:

    // Hits around `point` inside a horizontal capsule of `size`: every non-ally in it (`allTargets`), or only
    // the nearest. True when something was hit (with all targets: when more than one collider was found).
    bool Action(Vector2 point, Vector2 size, int16_t damage, bool allTargets, const std::string& NicknameOfOwnerHit,
                uint8_t IDofAtack, bool isCritical, const CharacterControl* caster);

    // The nearest entity of `array` that is no ally of `caster`; the first found wins a tie.
    static Entity* nearTarget(Vector3 position, const std::vector<Collider2D*>& array, const CharacterControl* caster);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    std::vector<Collider2D*> found_;
};

}  // namespace bw
