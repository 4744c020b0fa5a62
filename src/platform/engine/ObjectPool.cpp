#include "platform/engine/ObjectPool.hpp"

#include <algorithm>

#include "platform/engine/App.hpp"
#include "platform/engine/SceneManager.hpp"

namespace bw {

namespace {

// A queue kept in a vector: its used front is dropped once it is half of it, so the vector does not grow with use.
template <class T>
void dropFront(std::vector<T>& queue, size_t& head) {
    if (head == queue.size()) {
        queue.clear();
        head = 0;
    } else if (head > 32 && head * 2 > queue.size()) {
        queue.erase(queue.begin(), queue.begin() + static_cast<long>(head));
        head = 0;
    }
}

}  // namespace

bool ObjectPool::serves(const Prefab& prefab, GameObject* parent) const {
    GameObject* holder = holder_.get();
    return holder && holder->parent() == parent && spec_ == prefab.spec.get();
}

void ObjectPool::reset(App& app, const Prefab& prefab, GameObject* parent) {
    // A new parent (the next arena's) or another prefab: what was kept belongs to the old one.
    if (GameObject* old = holder_.get()) Destroy(old);
    const double now = app.time().time;
    for (size_t i = outHead_; i < out_.size(); ++i)
        if (GameObject* g = out_[i].obj.get()) Destroy(g, static_cast<float>(out_[i].at - now));
    out_.clear();
    outHead_ = 0;
    stock_.clear();
    head_ = 0;
    app_ = &app;
    spec_ = prefab.spec.get();
    parent_ = parent;
    GameObject* holder = app.scenes().createObject(holderName_, parent);
    holder->SetActive(false);
    holder_ = holder;
    // Made inside the inactive holder, they wake only when first handed out.
    ahead_.clear();
    aheadHead_ = 0;
    aheadFrame_ = app.time().frameCount;
    ahead_.reserve(aheadCount_);
    for (size_t i = 0; i < aheadCount_; ++i) {
        GameObject* g = app.scenes().Instantiate(prefab, {0, 0, 0}, 0, holder);
        if (!g) break;
        if (prepare_) prepare_(*g);
        ahead_.emplace_back(g);
    }
    if (!hook_) hook_ = app.addHook(FramePhase::NetworkFlush, [this] { putAwayDue(); });
}

GameObject* ObjectPool::take(App& app, const Prefab& prefab, Vector3 position, float rotationZ, GameObject* parent,
                             bool* made) {
    if (made) *made = true;
    if (!parent || !prefab) return app.scenes().Instantiate(prefab, position, rotationZ, parent);
    if (!serves(prefab, parent)) reset(app, prefab, parent);
    const int64_t frame = app.time().frameCount;
    while (head_ < stock_.size()) {
        const Stocked& s = stock_[head_];
        GameObject* g = s.obj.get();
        if (g && s.frame + 1 >= frame) break;  // the oldest is still too fresh
        ++head_;
        dropTaken();
        if (!g) continue;
        return handOut(g, parent, position, rotationZ, made);
    }
    // What `prepare` took off is gone once the frame they were made in is over.
    while (aheadHead_ < ahead_.size() && aheadFrame_ < frame)
        if (GameObject* g = ahead_[aheadHead_++].get()) return handOut(g, parent, position, rotationZ, made);
    return app.scenes().Instantiate(prefab, position, rotationZ, parent);
}

GameObject* ObjectPool::handOut(GameObject* g, GameObject* parent, Vector3 position, float rotationZ, bool* made) {
    g->SetParent(parent, false);
    g->transform().setPosition(position);
    g->transform().setRotationZ(rotationZ);
    g->SetActive(true);
    if (made) *made = false;
    return g;
}

void ObjectPool::dropTaken() {
    dropFront(stock_, head_);
}

void ObjectPool::giveBack(GameObject* obj, float delay) {
    if (!obj || !obj->alive()) return;
    if (!holder_ || obj->parent() != parent_) {
        Destroy(obj, delay);
        return;
    }
    // Kept in the order they are due: with one delay per pool, that is the order they come back in.
    Out out{Ref<GameObject>(obj), app_->time().time + (delay > 0 ? delay : 0)};
    if (out_.size() == outHead_ || out_.back().at <= out.at) {
        out_.push_back(std::move(out));
        return;
    }
    auto at = std::upper_bound(out_.begin() + static_cast<long>(outHead_), out_.end(), out.at,
                               [](double t, const Out& o) { return t < o.at; });
    out_.insert(at, std::move(out));
}

void ObjectPool::putAwayDue() {
    // At the end of the frame, where the engine frees what Destroy was given.
    if (out_.size() == outHead_) return;
    const double now = app_->time().time;
    for (; outHead_ < out_.size() && now >= out_[outHead_].at; ++outHead_) {
        Ref<GameObject> due = std::move(out_[outHead_].obj);  // out_ may grow while it is put away
        if (GameObject* g = due.get()) putAway(g);
    }
    dropFront(out_, outHead_);
}

void ObjectPool::putAway(GameObject* obj) {
    GameObject* holder = holder_.get();
    if (holder && obj->parent() == holder) return;  // given back twice
    if (!holder || obj->parent() != parent_) {
        Destroy(obj);
        return;
    }
    obj->SetActive(false);
    obj->SetParent(holder, false);
    stock_.push_back({Ref<GameObject>(obj), app_->time().frameCount});
}

}  // namespace bw
