#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace bw {

// A button's or control's event: a list of handlers invoked in the order added.
class UnityEvent {
public:
    void AddListener(std::function<void()> fn) { handlers_.push_back(std::move(fn)); }
    void RemoveAllListeners() { handlers_.clear(); }
    size_t listenerCount() const { return handlers_.size(); }
    void Invoke() const {
        auto copy = handlers_;  // a handler may rebind the event
        for (auto& h : copy) h();
    }

private:
    std::vector<std::function<void()>> handlers_;
};

template <class T>
class UnityEventT {
public:
    void AddListener(std::function<void(T)> fn) { handlers_.push_back(std::move(fn)); }
    void RemoveAllListeners() { handlers_.clear(); }
    size_t listenerCount() const { return handlers_.size(); }
    void Invoke(T v) const {
        auto copy = handlers_;
        for (auto& h : copy) h(v);
    }

private:
    std::vector<std::function<void(T)>> handlers_;
};

}  // namespace bw
