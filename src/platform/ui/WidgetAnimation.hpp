#pragma once
#include <string>
#include <string_view>

#include "platform/engine/Component.hpp"
#include "platform/ui/UiClips.hpp"

namespace bw {

// The clip animation of a widget: plays the interface's clips by name (lengths and looks from the clip
// table), one at a time, with one clip queued behind it. Headless it keeps which clip plays and since
// when; the client draws its fade and swell. Interface clips run in real time by default, so the end
// screen's slow motion and the pause menu do not hold them.
class WidgetAnimation : public Component {
public:
    std::string clip;  // the default clip
    bool playAutomatically = false;
    bool useUnscaledTime = true;

    void Play() { Play(clip); }
    void Play(std::string_view name);
    // Starts `name` when the current clip ends (at once when none plays).
    void PlayQueued(std::string_view name);
    void Stop();

    bool isPlaying() const;
    bool IsPlaying(std::string_view name) const { return isPlaying() && current_ == name; }
    const std::string& currentClip() const { return current_; }
    // Seconds since the current clip started.
    float time() const;
    int plays() const { return plays_; }
    // Its look now: a stopped animation leaves the widget as it is.
    UiClip::Look look() const;

    void Deserialize(const FieldReader& f) override;

protected:
    void Start() override;
    void Update() override;

private:
    double now() const;
    void begin(std::string_view name, double at);

    std::string current_, queued_;
    const UiClip* clip_ = nullptr;
    double startedAt_ = 0;
    int plays_ = 0;
};

}  // namespace bw
