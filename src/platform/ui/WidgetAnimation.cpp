/*
 * Keeps track of a widget's clip by storing its start time and comparing that with a clock, so no
 * position is advanced per frame. Play, PlayQueued and Update all start clips through begin, which
 * looks the name up and counts the play; Update acts only when a clip is queued and the current
 * one has ended.
 */
#include "platform/ui/WidgetAnimation.hpp"

#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"

namespace bw {

double WidgetAnimation::now() const {
    const TimeState& t = app().time();
    return useUnscaledTime ? t.unscaledTime : t.time;
}

void WidgetAnimation::begin(std::string_view name, double at) {
    current_.assign(name);
    clip_ = UiClips::find(app(), name);
    startedAt_ = at;
    ++plays_;
}

void WidgetAnimation::Play(std::string_view name) {
    queued_.clear();
    if (name.empty()) return;
    begin(name, now());
}

void WidgetAnimation::PlayQueued(std::string_view name) {
    if (name.empty()) return;
    if (!isPlaying()) begin(name, now());
    else queued_.assign(name);
}

void WidgetAnimation::Stop() {
    current_.clear();
    queued_.clear();
    clip_ = nullptr;
}

bool WidgetAnimation::isPlaying() const {
    if (current_.empty()) return false;
    if (!clip_) return false;  // a clip the table lacks has length 0
    // A looping clip does not end by itself, so a clip queued behind one waits until Play or Stop
    // clears the queue.
    return clip_->loop || now() - startedAt_ < clip_->length;
}

float WidgetAnimation::time() const { return current_.empty() ? 0.0f : static_cast<float>(now() - startedAt_); }

UiClip::Look WidgetAnimation::look() const {
    if (current_.empty() || !clip_) return {};
    return clip_->sample(time());
}

void WidgetAnimation::Start() {
    if (playAutomatically && !clip.empty()) Play(clip);
}

void WidgetAnimation::Update() {
    if (queued_.empty() || isPlaying()) return;
    // The queued clip starts where the last one ended, not where this frame happens to fall.
    double at = clip_ && !current_.empty() ? startedAt_ + clip_->length : now();
    std::string next = std::move(queued_);
    queued_.clear();
    begin(next, at);
}

void WidgetAnimation::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, clip, playAutomatically, useUnscaledTime);
}

}  // namespace bw
