#include "platform/engine/GameObject.hpp"

#include <algorithm>

#include "platform/engine/App.hpp"
#include "platform/engine/SceneManager.hpp"

namespace bw {

GameObject::GameObject(App& app, std::string n) : transform_(*this), app_(app), name(std::move(n)) {}

GameObject::~GameObject() {
    children_.clear();
    components_.clear();
    if (placementReported_) std::erase(app_.placementChanges_, this);
}

void GameObject::reportPlacement() {
    placementReported_ = true;
    app_.placementChanges_.push_back(this);
}

void GameObject::setLayer(int layer) {
    layer = layer < 0 ? 0 : (layer > 31 ? 31 : layer);
    if (layer == layer_) return;
    layer_ = layer;
    notePlacementChange();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (!placed_) return;
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::refreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    auto& scenes = app_.scenes();
    for (auto& c : components_) {
        c->ownerActive_ = now;
        scenes.relist(c.get());
    }
    notePlacementChange();
    if (now) scenes.onActivated(this);
    else scenes.onDeactivated(this);
    // Callbacks may reshape the tree: index afresh each step and re-read our own state.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive(activeInHierarchy_);
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    for (GameObject* p = newParent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    const Vector3 worldPos = worldPositionStays ? transform_.position() : Vector3{};
    const float worldRot = worldPositionStays ? transform_.rotationZ() : 0.0f;
    auto& scenes = app_.scenes();
    std::unique_ptr<GameObject> self = scenes.detach(this);
    if (!self) return;
    notePlacementChange();
    if (placementWatchers_) {
        const auto mine = static_cast<int32_t>(placementWatchers_);
        shiftWatchers(parent_, -mine);
        shiftWatchers(newParent, mine);
    }
    parent_ = newParent;
    if (newParent) {
        appendTo(newParent->children_, std::move(self));
        persistent_ = false;
    } else {
        scenes.attachRoot(std::move(self));
    }
    if (worldPositionStays) {
        transform_.setPosition(worldPos);
        transform_.setRotationZ(worldRot);
    } else {
        transform_.setLocalPosition(transform_.localPosition());
    }
    if (placed_) refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

size_t GameObject::indexIn(const ChildList& list) const {
    const size_t n = list.size();
    if (n == 0) return 0;
    const size_t from = std::min<size_t>(siblingHint_, n - 1);
    for (size_t i = from + 1; i-- > 0;)
        if (list[i].get() == this) return i;
    for (size_t i = from + 1; i < n; ++i)
        if (list[i].get() == this) return i;
    return n;
}

int GameObject::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : app_.scenes().roots();
    const size_t i = indexIn(list);
    return i < list.size() ? static_cast<int>(i) : 0;
}

void GameObject::SetSiblingIndex(int index) {
    if (!parent_) return;  // root order carries no meaning for drawing here
    auto& list = parent_->children_;
    int cur = GetSiblingIndex();
    if (index < 0) index = 0;
    if (index >= static_cast<int>(list.size())) index = static_cast<int>(list.size()) - 1;
    if (cur == index) return;
    auto self = std::move(list[cur]);
    list.erase(list.begin() + cur);
    self->siblingHint_ = static_cast<uint32_t>(index);
    list.insert(list.begin() + index, std::move(self));
}

GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (seg.empty()) continue;
        const GameObject* next = nullptr;
        for (auto& ch : cur->children_)
            if (ch->name == seg && ch->alive()) {
                next = ch.get();
                break;
            }
        cur = next;
    }
    return const_cast<GameObject*>(cur);
}

std::string GameObject::path() const {
    if (!parent_) return name;
    return parent_->path() + "/" + name;
}

void GameObject::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    raw->app_ = &app_;
    raw->transform_ = &transform_;
    raw->ownerActive_ = activeInHierarchy_;
    components_.push_back(std::move(c));
    app_.scenes().onComponentAttached(raw);
}

GameObject* GameObject::Find(std::string_view path) { return App::current().scenes().find(path); }

GameObject* GameObject::Create(std::string name, GameObject* parent) {
    return App::current().scenes().createObject(std::move(name), parent);
}

void Destroy(GameObject* obj, float delay) {
    if (obj) obj->app().scenes().queueDestroy(obj, delay);
}
void Destroy(Component* c) {
    if (c) c->app().scenes().queueDestroy(c);
}
void DontDestroyOnLoad(GameObject* obj) {
    if (obj) obj->app().scenes().dontDestroyOnLoad(obj);
}

}  // namespace bw
