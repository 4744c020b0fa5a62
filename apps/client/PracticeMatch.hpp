#pragma once

namespace bw {

class App;

// The offline practice match of the desktop client in an arena scene, which carries the match manager, the
// game data and the camera rig: the manager switched to single play, the local soldier at a spawn point with
// the camera on it, practice targets. Whatever the scene already holds is kept.
class PracticeMatch {
public:
    static void prepare(App& app);
};

}  // namespace bw
