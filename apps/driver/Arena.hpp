#pragma once

#include <string>

namespace bw {
class App;
}

namespace bw::driver {

// Arena scenes carry their match manager. A run without a match (movement and network checks, the
// simulator's "match": false) takes the loaded one out before anything spawns, so soldiers keep the place
// they are put at instead of entering at a random free spot.
void removeMatchManager(App& app);

// Arena scenes carry their enemy spawners. A run without enemies (the simulator's default, and every test
// that fights among soldiers alone) turns them off before their first frame: no pool, no boss.
void removeEnemies(App& app);

// The match manager prefab `prefab` in place of the scene's, now and in every arena the device loads later
// (a room that plays on moves to the next arena together). False when the prefab could not be made.
bool useMatchManager(App& app, const std::string& prefab);

}  // namespace bw::driver
