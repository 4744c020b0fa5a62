#pragma once

namespace bw {

class App;

// The offline practice match of the desktop client in an arena scene, which carries the match manager, the
// game data and the camera rig: the manager switched to single play, the soldier and targets of the prefab
// "PracticeSet" placed in the arena, the camera on the soldier. A scene with a soldier or targets of its own
// keeps them instead.
class PracticeMatch {
public:
    static void prepare(App& app);
};

}  // namespace bw
