#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace bw {

// A notification that subscribers join and leave by the id they were given, so one subscriber can leave
// without dropping the others.
class Notification {
public:
    int AddListener(std::function<void()> fn) {
        int id = nextId_++;
        handlers_.emplace_back(id, std::move(fn));
        return id;
    }
    void RemoveListener(int id) {
        std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
    }
    size_t listenerCount() const { return handlers_.size(); }
    void Invoke() const {
        auto copy = handlers_;  // a handler may subscribe or leave
        for (auto& h : copy) h.second();
    }

private:
    std::vector<std::pair<int, std::function<void()>>> handlers_;
    int nextId_ = 1;
};

}  // namespace bw
