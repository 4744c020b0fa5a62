#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "driver/Scenario.hpp"
#include "platform/input/InputMapping.hpp"

namespace bw {

class App;

// A scripted run for screenshots, timing and traces, in the simulator's scenario format: the client opens its
// scene in a window of its "window" size, seeds the game with its seed and plays the first device's controls
// and inputs. Frames count from 1, the first frame stepped.
//
// A device that uses the mouse plays it through the window system, as the desk's own mouse would be, and then
// takes no stick or button inputs: the desk's mapping makes the sticks of the mouse.
class Scenario {
public:
    std::string scene = "Game map_0";
    int width = 1280;
    int height = 720;
    uint32_t seed = 1;
    bool advancedControl = true;
    std::string nickname;             // the device's, for its trace lines
    std::vector<std::string> watch;   // widgets the trace reports
    bool enemies = false;             // the trace lists the enemies

    bool load(const std::filesystem::path& file, std::string& error);
    bool parse(const std::string& text, std::string& error);
    // The input of one frame: a stick holds its value from its input until the next one for it; a button
    // press lands in the frame it falls due.
    void inputAt(int frame, InputFrame& out) const;
    // Presses (or slides) the widgets whose inputs fall due in `frame`, as the simulator does.
    void pressWidgetsAt(int frame, App& app) const;
    // Whether the device plays the mouse, and its inputs that fall due in `frame` (window pixels).
    bool playsMouse() const { return playsMouse_; }
    void mouseAt(int frame, std::vector<driver::ScenarioInput>& out) const;

private:
    bool take(driver::Scenario s, std::string& error);
    driver::ScenarioDevice device_;
    bool playsMouse_ = false;
};

}  // namespace bw
