#pragma once
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/Transform.hpp"

namespace bw {

class App;
class SceneManager;
class GameObject;

// The children of an object, or the roots of a scene, in order. One that leaves leaves a hole rather than moving
// every later sibling down a place, so a pooled object coming and going from a busy group costs the same however
// many siblings it has; holes are skipped by every walk and squeezed out once they are many (or a change of order
// needs the places). Places and counts (operator[], size()) are of the objects there, holes not counted.
// Children and components live in recycled memory: objects made and dropped every frame own a few of each.
class ChildList {
public:
    using Slot = std::unique_ptr<GameObject>;
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Slot;
        using difference_type = std::ptrdiff_t;
        using pointer = const Slot*;
        using reference = const Slot&;
        const_iterator() = default;
        const_iterator(const Slot* at, const Slot* end) : at_(at), end_(end) { skip(); }
        const Slot& operator*() const { return *at_; }
        const Slot* operator->() const { return at_; }
        const_iterator& operator++() {
            ++at_;
            skip();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator& o) const { return at_ == o.at_; }

    private:
        void skip() {
            while (at_ != end_ && !*at_) ++at_;
        }
        const Slot* at_ = nullptr;
        const Slot* end_ = nullptr;
    };

    const_iterator begin() const { return {slots_.data(), slots_.data() + slots_.size()}; }
    const_iterator end() const { return {slots_.data() + slots_.size(), slots_.data() + slots_.size()}; }
    size_t size() const { return slots_.size() - holes_; }
    bool empty() const { return size() == 0; }
    // The object at place i (i < size()).
    const Slot& operator[](size_t i) const { return holes_ ? slots_[slotOfPlace(i)] : slots_[i]; }

private:
    friend class GameObject;
    friend class SceneManager;
    size_t slotOfPlace(size_t place) const;
    std::vector<Slot, RecyclingAllocator<Slot>> slots_;
    size_t holes_ = 0;
};
using ComponentVector = std::vector<std::unique_ptr<Component>, RecyclingAllocator<std::unique_ptr<Component>>>;

class GameObject : public Object {
public:
    GameObject(App& app, std::string name);
    ~GameObject() override;

    // (name and tag are declared at the end, behind what every frame reads.)

    int layer() const { return layer_; }
    // Layers are 0..31; a change is seen by the very next physics query.
    void setLayer(int layer);

    App& app() const { return app_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }

    GameObject* parent() const { return parent_; }
    const ChildList& children() const { return children_; }
    GameObject* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    size_t childCount() const { return children_.size(); }
    // Moves this object under newParent (nullptr: to the roots of its scene).
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    // Path below this object, "A/B/C"; finds inactive objects too.
    GameObject* FindChild(std::string_view path) const;
    // "Root/Child/..." from the scene root.
    std::string path() const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        static_cast<Component*>(raw)->typeId_ = componentTypes::id<T>();
        attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get()); t && c->alive()) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get()); t && c->alive()) out.push_back(t);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const ComponentVector& components() const { return components_; }

    // Watchers of placement (the physics colliders) count themselves on their object and every parent, so that
    // a move, a change of parent, activity or layer of an object with a watcher at or below it is reported to the
    // App (App::placementChanges) instead of being found by checking every watcher before every query.
    void addPlacementWatcher() { shiftWatchers(this, 1); }
    void removePlacementWatcher() { shiftWatchers(this, -1); }
    bool watchedBelow() const { return placementWatchers_ != 0; }
    void notePlacementChange() {
        if (placementWatchers_ && !placementReported_) reportPlacement();
    }
    // Clears the mark left by notePlacementChange once the App's list has been read.
    void placementSeen() { placementReported_ = false; }

    // Looks up an active object by path from the roots of the loaded scenes: "Canvas/Left Joystick".
    static GameObject* Find(std::string_view path);
    // A new empty object in the current App's active scene.
    static GameObject* Create(std::string name, GameObject* parent = nullptr);

private:
    friend class SceneManager;
    friend class Transform;
    void attach(std::unique_ptr<Component> c);
    void refreshActive(bool parentActive);
    void reportPlacement();
    // Appends `obj` to `list` (children or scene roots), noting where it went.
    static void appendTo(ChildList& list, std::unique_ptr<GameObject> obj) {
        obj->siblingHint_ = static_cast<uint32_t>(list.slots_.size());
        list.slots_.push_back(std::move(obj));
    }
    // Takes the object out of `slot`, leaving a hole there (or none, at the end).
    static std::unique_ptr<GameObject> takeFrom(ChildList& list, size_t slot);
    static void squeeze(ChildList& list);
    // The object at `place`, squeezing the holes out first: walks by place whose steps may move objects in or out.
    static GameObject* placeIn(ChildList& list, size_t place) {
        if (list.holes_) squeeze(list);
        return list.slots_[place].get();
    }
    // Its slot in `list`, or past the end when it is not there.
    size_t indexIn(const ChildList& list) const;
    static void shiftWatchers(GameObject* from, int32_t delta) {
        for (GameObject* o = from; o; o = o->parent_) o->placementWatchers_ = static_cast<uint32_t>(o->placementWatchers_ + delta);
    }

    // What the frame's walks and moves read and write: liveness, activity, the parent, the watchers a move tells
    // and the transform's version and local position share the object's first cache line.
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // set when placed into the scene
    bool placed_ = false;             // part of the live scene graph
    bool placementReported_ = false;  // listed in the App's placement changes
    bool persistent_ = false;         // DontDestroyOnLoad
    GameObject* parent_ = nullptr;
    uint32_t placementWatchers_ = 0;  // on this object and below
    Transform transform_;
    int layer_ = 0;
    App& app_;
    ComponentVector components_;
    ChildList children_;
    uint32_t siblingHint_ = 0;  // its slot in its parent's (or the scene's) list

public:
    std::string name;
    std::string tag = "Untagged";
};

inline GameObject& Transform::gameObject() const {
    // A transform is only ever the member of its object (it cannot be copied out). offsetof on a class with a
    // vtable is supported by every compiler this builds with.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    constexpr size_t at = offsetof(GameObject, transform_);
    static_assert(at + offsetof(Transform, plain_) < 64, "a move should touch one line of its object");
#pragma GCC diagnostic pop
    return *reinterpret_cast<GameObject*>(reinterpret_cast<char*>(const_cast<Transform*>(this)) - at);
}

// Queue a destroy for the end of the frame (or after `delay` seconds of game time).
void Destroy(GameObject* obj, float delay = 0);
void Destroy(Component* c);
void DontDestroyOnLoad(GameObject* obj);

template <class T>
bool FieldReader::readComponent(std::string_view name, T*& out) const {
    GameObject* o = nullptr;
    if (!read(name, o)) return false;
    out = o ? o->GetComponent<T>() : nullptr;
    return true;
}

template <class T>
bool FieldReader::read(std::string_view name, Ref<T>& out) const {
    T* p = nullptr;
    bool found;
    if constexpr (std::is_same_v<T, GameObject>) found = read(name, p);
    else found = readComponent(name, p);
    if (found) out = p;
    return found;
}

}  // namespace bw
