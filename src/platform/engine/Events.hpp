#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/App.hpp"

namespace bw {

// Typed events of one App. A lower folder raises `E` (a small struct it declares); a higher folder subscribes
// and keeps the returned Subscription for as long as it listens. This is how the folders talk upwards
// without including upwards. Handlers run synchronously, in the order they subscribed. Subscribing allocates;
// raising does not, so events may be raised every frame.
template <class E>
class EventChannel;

// Ends its subscription when destroyed (or reset); harmless once the channel itself is gone.
class Subscription {
public:
    Subscription() = default;
    Subscription(Subscription&& o) noexcept : cancel_(std::move(o.cancel_)) { o.cancel_ = nullptr; }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            reset();
            cancel_ = std::move(o.cancel_);
            o.cancel_ = nullptr;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        if (cancel_) cancel_();
        cancel_ = nullptr;
    }
    explicit operator bool() const { return static_cast<bool>(cancel_); }

private:
    template <class E>
    friend class EventChannel;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    std::function<void()> cancel_;
};

template <class E>
class EventChannel {
public:
    using Handler = std::function<void(const E&)>;

    EventChannel() : core_(std::make_shared<Core>()) {}

    [[nodiscard]] Subscription subscribe(Handler handler) {
        auto slot = std::make_unique<Slot>();
        slot->handler = std::move(handler);
        Slot* raw = slot.get();
        core_->slots.push_back(std::move(slot));
        std::weak_ptr<Core> weak = core_;
        return Subscription([weak, raw] {
            if (auto core = weak.lock()) core->remove(raw);
        });
    }

    // A handler may subscribe or unsubscribe (itself or others) while the event is being raised: new handlers
    // first hear the next raise, removed ones are skipped from then on.
    void raise(const E& event) {
        Core& c = *core_;
        ++c.depth;
        for (size_t i = 0, n = c.slots.size(); i < n; ++i) {
            Slot* s = c.slots[i].get();
            if (!s->removed) s->handler(event);
        }
        if (--c.depth == 0 && c.pendingRemovals) c.compact();
    }

    size_t handlerCount() const {
        size_t n = 0;
        for (const auto& s : core_->slots) n += s->removed ? 0 : 1;
        return n;
    }

private:
    struct Slot {
        Handler handler;
        bool removed = false;
    };
    struct Core {
        std::vector<std::unique_ptr<Slot>> slots;
        int depth = 0;
        bool pendingRemovals = false;
        void remove(Slot* s) {
            s->removed = true;
            if (depth > 0) pendingRemovals = true;
            else compact();
        }
        void compact() {
            std::erase_if(slots, [](const std::unique_ptr<Slot>& s) { return s->removed; });
            pendingRemovals = false;
        }
    };
    std::shared_ptr<Core> core_;
};

// The App's channel for events of type E.
template <class E>
EventChannel<E>& events(App& app) {
    return app.state<EventChannel<E>>();
}

// Raises E on the current App; nothing happens outside an App.
template <class E>
void raiseEvent(const E& event) {
    if (App* app = App::currentOrNull()) events<E>(*app).raise(event);
}

}  // namespace bw
