#pragma once
#include "core/GameEnums.hpp"

namespace bw {

class App;

// The game mode of the room this App is in (its "mode" property); Offline outside a room or when the room
// names none.
GameMode roomMode(App& app);

}  // namespace bw
