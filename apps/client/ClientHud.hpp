#pragma once
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/engine/Math.hpp"
#include "platform/input/InputMapping.hpp"
#include "platform/render/DrawList.hpp"

namespace bw {

class App;

// The arena's interface read-outs and buttons as the desktop draws them: health bar, ammunition, and the
// reload, context, take-weapon and skill buttons, shown when the match manager shows them. Keys and clicks
// press the same buttons. An arena with its own interface canvas draws all of that itself; then only the keys
// are left here.
class ClientHud {
public:
    enum class ButtonKind : uint8_t { Reload, Context, TakeWeapon, Skill, Count };

    explicit ClientHud(App& app) : app_(app) {}

    // Where the buttons are and which are shown this frame.
    void layout(Vector2 screen, bool advancedControl);
    bool overButton(Vector2 p) const;
    // Key presses and interface pointers of one frame, turned into button presses.
    void handle(const InputFrame& f);
    void draw(DrawList& out, Vector2 screen) const;

private:
    struct Button {
        bool shown = false;
        Vector2 centre{};
        float radius = 0;
        const char* label = "";
        const char* key = "";
    };
    void press(ButtonKind b);
    int at(Vector2 p) const;

    App& app_;
    std::array<Button, static_cast<size_t>(ButtonKind::Count)> buttons_{};
    std::unordered_map<int64_t, int> downOn_;  // pointer -> button it went down on
    bool advanced_ = true;
    bool canvas_ = false;  // the arena's interface canvas shows the read-outs and buttons
};

}  // namespace bw
