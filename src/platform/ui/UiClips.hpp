#pragma once
#include <string_view>
#include <vector>

namespace bw {

class App;

// The interface's animation clips, from the asset table data/ui_clips.json:
// {"clips": {"MoneyMuch": {"length": 0.5, "scale": [1, 1.2, 1]}, "TextAppear": {"length": 0.3, "alpha": [0, 1]}}}.
// A clip has a length in seconds, may loop, and may fade (alpha) and swell (scale) its widget through the
// keys given, spread evenly over its length. Code that waits for a clip reads its length here, so headless
// runs wait as long as the client shows it. Loaded once per App, on first use.
struct UiClip {
    float length = 0;
    bool loop = false;
    std::vector<float> alpha, scale;

    struct Look {
        float alpha = 1, scale = 1;
    };
    // The clip's look `t` seconds after it started; a finished clip holds its last key.
    Look sample(float t) const;
};

class UiClips {
public:
    // nullptr (and a warning, once per name) for a clip the table does not know.
    static const UiClip* find(App& app, std::string_view clip);
    // Seconds of the clip; 0 for one the table does not know.
    static float length(App& app, std::string_view clip);
};

}  // namespace bw
