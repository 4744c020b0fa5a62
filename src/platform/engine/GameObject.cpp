/*
 * Keeps the scene tree consistent while objects move, switch on and off, and go. Each object is
 * owned by one slot of its parent's ChildList or of the scene's roots, and a move passes that
 * ownership through SceneManager. Activity flows downwards from parent to child, while watcher
 * counts add up towards the root. A change to an object with watchers puts it on the App's
 * placement list once, until the list has been read.
 */
#include "platform/engine/GameObject.hpp"

#include <algorithm>

#include "platform/engine/App.hpp"
#include "platform/engine/SceneManager.hpp"

namespace bw {

GameObject::GameObject(App& app, std::string n) : app_(app), name(std::move(n)) {}

// The placement list is cleaned last, because tearing down children and components may still
// report this object, and a pointer left there would dangle.
GameObject::~GameObject() {
    children_.slots_.clear();
    components_.clear();
    if (placementReported_) std::erase(app_.placementChanges_, this);
}

void GameObject::reportPlacement() {
    placementReported_ = true;
    app_.placementChanges_.push_back(this);
}

// The clamp comes before the comparison: on layer 31, setLayer(40) becomes 31 and reports nothing.
void GameObject::setLayer(int layer) {
    layer = layer < 0 ? 0 : (layer > 31 ? 31 : layer);
    if (layer == layer_) return;
    layer_ = layer;
    notePlacementChange();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // An object not yet in the live scene records only its own flag; activeInHierarchy_ stays as
    // it is.
    if (!placed_) return;
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

// Stops where the effective state does not change, since everything below depends on it alone.
// With a parent switched off, a child that was already off keeps its whole subtree from being
// visited.
void GameObject::refreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    auto& scenes = app_.scenes();
    // Every component's cached flag is updated before the scene is told, so callbacks find this
    // object's components in agreement.
    for (auto& c : components_) {
        c->ownerActive_ = now;
        scenes.relist(c.get());
    }
    notePlacementChange();
    if (now) scenes.onActivated(this);
    else scenes.onDeactivated(this);
    // Callbacks may reshape the tree: index afresh each step and re-read our own state.
    for (size_t i = 0; i < children_.size(); ++i) placeIn(children_, i)->refreshActive(activeInHierarchy_);
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    for (GameObject* p = newParent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // The world pose has to be read while the old parent still applies.
    const Vector3 worldPos = worldPositionStays ? transform_.position() : Vector3{};
    const float worldRot = worldPositionStays ? transform_.rotationZ() : 0.0f;
    auto& scenes = app_.scenes();
    std::unique_ptr<GameObject> self = scenes.detach(this);
    if (!self) return;
    notePlacementChange();
    // Every ancestor's count includes this subtree. With 3 watchers here, each old ancestor loses
    // 3 and each new one gains 3, so a shared ancestor ends unchanged. This needs parent_ to be
    // the old parent still.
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
    // Comes last because activation callbacks may run, and they must find the new parent and list
    // in place.
    if (placed_) refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

// Only filled slots use up `place`: in [A, hole, B], place 1 skips the hole and gives slot 2. A
// place past the last object gives slots_.size().
size_t ChildList::slotOfPlace(size_t place) const {
    for (size_t s = 0; s < slots_.size(); ++s)
        if (slots_[s] && place-- == 0) return s;
    return slots_.size();
}

// Taking the last slot also trims the holes before it, so a list never ends in a hole. Elsewhere a
// hole stays until holes exceed a quarter of the slots: with 8 slots, the second is kept (8 > 8
// fails) and the third squeezes (12 > 8).
std::unique_ptr<GameObject> GameObject::takeFrom(ChildList& list, size_t slot) {
    auto& slots = list.slots_;
    std::unique_ptr<GameObject> obj = std::move(slots[slot]);
    if (slot + 1 == slots.size()) {
        slots.pop_back();
        for (; !slots.empty() && !slots.back(); --list.holes_) slots.pop_back();
    } else if (++list.holes_ * 4 > slots.size()) {
        squeeze(list);
    }
    return obj;
}

void GameObject::squeeze(ChildList& list) {
    auto& slots = list.slots_;
    size_t kept = 0;
    for (size_t s = 0; s < slots.size(); ++s) {
        if (!slots[s]) continue;
        // The hint is written before the move, which empties slots[s].
        slots[s]->siblingHint_ = static_cast<uint32_t>(kept);
        if (s != kept) slots[kept] = std::move(slots[s]);
        ++kept;
    }
    slots.resize(kept);
    list.holes_ = 0;
}

// The hint is checked against the slot before use, so a stale one costs a scan and not a wrong
// answer.
size_t GameObject::indexIn(const ChildList& list) const {
    const auto& slots = list.slots_;
    if (siblingHint_ < slots.size() && slots[siblingHint_].get() == this) return siblingHint_;
    for (size_t s = 0; s < slots.size(); ++s)
        if (slots[s].get() == this) return s;
    return slots.size();
}

int GameObject::GetSiblingIndex() const {
    const ChildList& list = parent_ ? parent_->children_ : app_.scenes().roots();
    const size_t slot = indexIn(list);
    if (slot == list.slots_.size()) return 0;
    size_t place = slot;
    // Each hole before the slot takes one off: slot 3 with holes at 1 and 2 is place 1.
    if (list.holes_)
        for (size_t s = 0; s < slot; ++s) place -= !list.slots_[s];
    return static_cast<int>(place);
}

void GameObject::SetSiblingIndex(int index) {
    if (!parent_) return;  // root order carries no meaning for drawing here
    ChildList& list = parent_->children_;
    // With the holes gone, place and slot are the same number, so the indices below can address
    // slots directly.
    if (list.holes_) squeeze(list);
    auto& slots = list.slots_;
    int cur = GetSiblingIndex();
    if (index < 0) index = 0;
    if (index >= static_cast<int>(slots.size())) index = static_cast<int>(slots.size()) - 1;
    if (cur == index) return;
    auto self = std::move(slots[static_cast<size_t>(cur)]);
    slots.erase(slots.begin() + cur);
    slots.insert(slots.begin() + index, std::move(self));
    // Only slots between the two positions have shifted. Moving A from 0 to 2 in [A, B, C, D]
    // gives [B, C, A, D], and slots 0 to 2 get new hints.
    for (int s = std::min(cur, index); s <= std::max(cur, index); ++s)
        slots[static_cast<size_t>(s)]->siblingHint_ = static_cast<uint32_t>(s);
}

// An empty path gives this object itself, and "A//B" reads as "A/B". The first living child of a
// name is taken with no backtracking, so a later sibling of the same name is not tried.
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
    // The component's links and cached activity are filled in before the scene hears of it.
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
