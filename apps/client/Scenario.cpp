#include "Scenario.hpp"

#include "platform/ui/Widgets.hpp"

namespace bw {

namespace {

StickInput stickOf(const driver::ScenarioInput& in) {
    if (in.releaseStick) return {};
    return {true, in.value};
}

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

bool Scenario::take(driver::Scenario s, std::string& error) {
    if (s.devices.size() != 1) {
        // The window shows one device: a second one's inputs would be silently dropped.
        error = "devices: the client plays exactly one device";
        return false;
    }
    scene = s.scene;
    width = s.width;
    height = s.height;
    seed = s.seed;
    device_ = std::move(s.devices.front());
    advancedControl = device_.advancedControl;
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
            case driver::ScenarioInput::Kind::LeftStick: out.left = stickOf(in); break;
            case driver::ScenarioInput::Kind::RightStick: out.right = stickOf(in); break;
            case driver::ScenarioInput::Kind::Press:
                if (in.at > before) out.pressed.set(static_cast<size_t>(actionOf(in.button)));
                break;
            case driver::ScenarioInput::Kind::Release: break;  // buttons act on the press
            case driver::ScenarioInput::Kind::Widget: break;   // pressWidgetsAt
        }
    }
}

void Scenario::pressWidgetsAt(int frame, App& app) const {
    double now = driver::scenarioTime(frame), before = driver::scenarioTime(frame - 1);
    for (const driver::ScenarioInput& in : device_.inputs) {
        if (in.at > now) break;
        if (in.kind != driver::ScenarioInput::Kind::Widget || in.at <= before) continue;
        if (in.slide) slideWidget(app, in.widget, in.fraction);
        else pressWidget(app, in.widget);
    }
}

}  // namespace bw
