/*
 * Fills one registry with the game's component types by calling the register function of each area
 * in turn, then adding DemoMover directly.
 */
#include "content/GameComponents.hpp"

#include "arena/ArenaComponents.hpp"
#include "audio/AudioComponents.hpp"
#include "combat/CombatComponents.hpp"
#include "content/DemoMover.hpp"
#include "core/CoreComponents.hpp"
#include "frontend/FrontendComponents.hpp"
#include "lobby/LobbyComponents.hpp"
#include "match/MatchComponents.hpp"
#include "platform/PlatformComponents.hpp"
#include "platform/engine/ComponentRegistry.hpp"
#include "progression/ProgressionComponents.hpp"

namespace bw {

void registerGameComponents(ComponentRegistry& r) {
    registerPlatformComponents(r);
    registerCoreComponents(r);
    registerProgressionComponents(r);
    registerAudioComponents(r);
    registerCombatComponents(r);
    registerArenaComponents(r);
    registerMatchComponents(r);
    registerLobbyComponents(r);
    registerFrontendComponents(r);
    // Added by hand because no area function above covers it; a new type of a listed area belongs
    // in that area's function.
    r.add<DemoMover>("DemoMover");
}

}  // namespace bw
