#pragma once

namespace bw {

class App;
class ComponentRegistry;

// The offline practice match of the desktop client, set up in an arena scene until the match manager does
// it: the camera rig (camera, follow, far-side views), the local soldier at a spawn point, practice targets.
// Whatever the scene already holds is kept.
class PracticeMatch {
public:
    static void prepare(App& app);
    // The game's component types, plus the client's own where the game's registry lacks them.
    static void registerComponents(ComponentRegistry& r);
};

}  // namespace bw
