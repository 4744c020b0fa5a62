#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/input/InputMapping.hpp"

namespace bw {

// A scripted run for screenshots and timing: which scene, the window, the seed, and what the sticks and
// buttons do on which frames. Frames count from 1, the first frame stepped.
//
//   {"scene": "Game map_0", "window": [1280, 720], "seed": 3, "advancedControl": true,
//    "steps": [{"from": 1, "to": 90, "left": [1, 0]},
//              {"from": 40, "to": 60, "right": [0.6, 0.2], "fire": true},
//              {"at": 70, "press": ["Reload"]}]}
class Scenario {
public:
    std::string scene = "Game map_0";
    int width = 1280;
    int height = 720;
    uint32_t seed = 1;
    bool advancedControl = true;

    bool load(const std::filesystem::path& file, std::string& error);
    bool parse(const std::string& text, std::string& error);
    // The input of one frame: the later of overlapping steps wins for each stick.
    void inputAt(int frame, InputFrame& out) const;

private:
    struct Step {
        int from = 0, to = 0;
        bool hasLeft = false, hasRight = false;
        StickInput left, right;
        bool fire = false;
        std::vector<InputAction> press;
    };
    std::vector<Step> steps_;
};

}  // namespace bw
