/*
 * Ties each component type of the match folder to the name it is created under.
 */
#include "match/MatchComponents.hpp"

#include "match/EndScreen.hpp"
#include "match/GameManager.hpp"
#include "match/GameUI.hpp"
#include "match/MatchInterface.hpp"
#include "match/PauseMenu.hpp"
#include "match/PlayNextSystem.hpp"
#include "match/ReloadScene.hpp"
#include "match/TextPVPGame.hpp"
#include "match/TopPlayersPanel.hpp"
#include "match/UIMoney.hpp"
#include "platform/engine/ComponentRegistry.hpp"

namespace bw {

// The strings are what scene and prefab files refer to, so renaming one breaks files that still
// use the old name, while renaming only the C++ class does not.
void registerMatchComponents(ComponentRegistry& r) {
    r.add<GameManager>("GameManager");
    r.add<MatchInterface>("MatchInterface");
    r.add<UIMoney>("UIMoney");
    r.add<TopPlayersPanel>("TopPlayersPanel");
    r.add<PauseMenu>("PauseMenu");
    r.add<TextPVPGame>("TextPVPGame");
    r.add<GameUI>("GameUI");
    r.add<EndScreen>("EndScreen");
    r.add<PlayNextSystem>("PlayNextSystem");
    r.add<ReloadScene>("ReloadScene");
}

}  // namespace bw
