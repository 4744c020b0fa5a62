/*
 * Keeps a component's own flags and passes each real change on to its App's scene manager or
 * scheduler. Without an owner, the flag setters only record the value, and no routine can be
 * started.
 */
#include "platform/engine/Component.hpp"

#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"

namespace bw {

uint32_t componentTypes::next() {
    static std::atomic<uint32_t> count{0};
    return count.fetch_add(1, std::memory_order_relaxed);
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (owner_) {
        // The new flag is already stored and the call lists updated by the time the
        // enabled-changed callback runs.
        owner_->app().scenes().relist(this);
        owner_->notePlacementChange();
        owner_->app().scenes().onComponentEnabledChanged(this);
    }
}

void Component::wantUpdate(bool wanted) {
    // Only the Update bit changes: a resting_ of 0 becomes 2 when Update is not wanted, and 0
    // again when it is.
    const uint8_t resting = wanted ? resting_ & ~kBaseUpdate : resting_ | kBaseUpdate;
    if (resting == resting_) return;
    resting_ = static_cast<uint8_t>(resting);
    if (owner_) owner_->app().scenes().relist(this);
}

void Component::shareLateUpdate() {
    if (sharesLate_) return;
    sharesLate_ = true;
    if (owner_) owner_->app().scenes().reshare(this);
}

CoroutineHandle Component::StartCoroutine(Routine routine) {
    if (!owner_ || !owner_->activeInHierarchy() || !alive()) {
        Log::Warning("Coroutine couldn't be started because the game object '{}' is inactive",
                     owner_ ? owner_->name : std::string("?"));
        return {};
    }
    return owner_->app().scheduler().start(this, std::move(routine));
}

void Component::StopCoroutine(CoroutineHandle& handle) {
    if (owner_) owner_->app().scheduler().stop(handle);
}

void Component::StopAllCoroutines() {
    if (owner_) owner_->app().scheduler().stopAllOf(this);
}

}  // namespace bw
