/*
 * Fills the scene-set part of the match from named fields; the clock, the player list and the
 * counters are left alone.
 */
#include "combat/MatchState.hpp"

#include "platform/engine/FieldReader.hpp"

namespace bw {

void MatchState::readMatchSettings(const FieldReader& f) {
    f.read("singleplay", singleplay);
    f.read("mapId", mapId);
    f.read("playerPrefabName", playerPrefabName);
    f.read("damageCount", damageCount);
    f.read("moneyCount", moneyCount);
    f.read("bulletPref", bulletPref);
    f.read("gaussBulletPref", gaussBulletPref);
}

}  // namespace bw
