#pragma once
#include <algorithm>
#include <vector>

#include "platform/engine/App.hpp"

namespace bw {

// The live components of one type in an App, for callers that look at every one of them each frame (the
// simulator's trace): a component joins in Awake and leaves in OnDestroy, so no caller walks the scene casting
// every component to find them. The order is the order they woke in.
template <class T>
class ComponentList {
public:
    static const std::vector<T*>& of(App& app) { return app.state<ComponentList>().items_; }
    static void join(App& app, T* c) { app.state<ComponentList>().items_.push_back(c); }
    static void leave(App& app, const T* c) {
        auto& v = app.state<ComponentList>().items_;
        v.erase(std::remove(v.begin(), v.end(), c), v.end());
    }

private:
    std::vector<T*> items_;
};

}  // namespace bw
