/*
 * Holds one scripted device and answers which of its inputs apply to a given frame. load and parse
 * both end in take, which does the checking and copying. The frame queries keep no position: each
 * walks the inputs from the start and compares their times with this frame and the one before, so
 * frames may be asked for in any order. They rely on the inputs being sorted by time.
 */
#include "Scenario.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/ui/Widgets.hpp"

namespace bw {

namespace {

StickInput stickOf(const driver::ScenarioInput& in) {
    if (in.releaseStick) return {};
    return {true, in.value};
}

// Any name other than the three listed ones, not just one particular spelling, becomes Context.
InputAction actionOf(const std::string& button) {
    if (button == "skill") return InputAction::Skill;
    if (button == "reload") return InputAction::Reload;
    if (button == "take") return InputAction::TakeWeapon;
    return InputAction::Context;
}

}  // namespace

bool Scenario::load(const std::filesystem::path& file, std::string& error) {
    driver::Scenario s;
    return driver::loadScenarioFile(file.string(), s, error) && take(std::move(s), error);
}

bool Scenario::parse(const std::string& text, std::string& error) {
    driver::Scenario s;
    return driver::parseScenario(text, s, error) && take(std::move(s), error);
}

// Both checks come before the first assignment, so a refused scenario leaves this object as it
// was.
bool Scenario::take(driver::Scenario s, std::string& error) {
    if (s.devices.size() != 1) {
        // The window shows one device: a second one's inputs would be silently dropped.
        error = "devices: the client plays exactly one device";
        return false;
    }
    const auto& inputs = s.devices.front().inputs;
    const bool mouse = std::any_of(inputs.begin(), inputs.end(), [](auto& in) { return in.kind == driver::ScenarioInput::Kind::Mouse; });
    // The mouse flag in the condition skips the loop for devices without mouse inputs. The index
    // in the message counts from 0.
    for (size_t k = 0; mouse && k < inputs.size(); ++k) {
        auto kind = inputs[k].kind;
        if (kind != driver::ScenarioInput::Kind::Mouse && kind != driver::ScenarioInput::Kind::Widget) {
            error = fmt::format("devices[0].inputs[{}]: a device that plays the mouse takes only mouse and widget inputs", k);
            return false;
        }
    }
    scene = s.scene;
    width = s.width;
    height = s.height;
    seed = s.seed;
    watch = std::move(s.watch);
    enemies = s.enemies;
    device_ = std::move(s.devices.front());
    // Read from device_, because the device in s has just been moved from.
    nickname = device_.nickname;
    advancedControl = device_.advancedControl;
    playsMouse_ = mouse;
    return true;
}

void Scenario::inputAt(int frame, InputFrame& out) const {
    out.left = {};
    out.right = {};
    out.fireHeld = false;
    out.pressed.reset();
    out.uiPointers.clear();
    double now = driver::scenarioTime(frame), before = driver::scenarioTime(frame - 1);
    for (const driver::ScenarioInput& in : device_.inputs) {
        if (in.at > now) break;  // sorted by time
        switch (in.kind) {
            // Sticks have no lower time limit: every input due so far is replayed and the last one
            // wins, which is how a value is held between inputs.
            case driver::ScenarioInput::Kind::LeftStick: out.left = stickOf(in); break;
            case driver::ScenarioInput::Kind::RightStick: out.right = stickOf(in); break;
            case driver::ScenarioInput::Kind::Press:
                // Only presses after the previous frame's time and up to this one's count, so a
                // press is not repeated in later frames. Two presses of one button within a frame
                // merge into one.
                if (in.at > before) out.pressed.set(static_cast<size_t>(actionOf(in.button)));
                break;
            case driver::ScenarioInput::Kind::Release: break;  // buttons act on the press
            case driver::ScenarioInput::Kind::Widget: break;   // pressWidgetsAt
            case driver::ScenarioInput::Kind::Mouse: break;    // mouseAt
        }
    }
}

void Scenario::pressWidgetsAt(int frame, App& app) const {
    double now = driver::scenarioTime(frame), before = driver::scenarioTime(frame - 1);
    for (const driver::ScenarioInput& in : device_.inputs) {
        if (in.at > now) break;
        // Inputs from earlier frames are skipped, not a reason to stop, since those due now come
        // after them in the list.
        if (in.kind != driver::ScenarioInput::Kind::Widget || in.at <= before) continue;
        if (in.slide) slideWidget(app, in.widget, in.fraction);
        else pressWidget(app, in.widget);
    }
}

void Scenario::mouseAt(int frame, std::vector<driver::ScenarioInput>& out) const {
    // Cleared first so the caller can reuse one vector from frame to frame; the due inputs are
    // then added in script order.
    out.clear();
    double now = driver::scenarioTime(frame), before = driver::scenarioTime(frame - 1);
    for (const driver::ScenarioInput& in : device_.inputs) {
        if (in.at > now) break;
        if (in.kind == driver::ScenarioInput::Kind::Mouse && in.at > before) out.push_back(in);
    }
}

}  // namespace bw
