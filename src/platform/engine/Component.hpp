#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/engine/Object.hpp"
#include "platform/engine/Routine.hpp"

namespace bw {

class App;
class GameObject;
class Transform;
class FieldReader;

// Behaviour attached to a GameObject, with the engine's lifecycle:
// Awake (once, when the object is first active), OnEnable, Start (once, before the first Update),
// FixedUpdate / Update / LateUpdate while enabled and active, OnDisable, OnDestroy.
class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const { return *transform_; }
    App& app() const { return *app_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled, and its object active in the hierarchy.
    bool isActiveAndEnabled() const { return enabled_ && ownerActive_; }

    // Routines run synchronously until their first wait. Returns a handle for StopCoroutine;
    // nothing starts (and a warning is logged) when the object is inactive.
    CoroutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(CoroutineHandle& handle);
    void StopAllCoroutines();

    // Authored field values from a scene or prefab file.
    virtual void Deserialize(const FieldReader&) {}

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base versions only note that they ran: the frame loop then stops visiting a component for a call it
    // does not override. (So an override never calls these.)
    virtual void FixedUpdate() { baseCalls_ |= kBaseFixedUpdate; }
    virtual void Update() { baseCalls_ |= kBaseUpdate; }
    virtual void LateUpdate() { baseCalls_ |= kBaseLateUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    // A component with nothing to do in Update until something it is told changes that (a sound that is not
    // playing) leaves the frame's Update calls meanwhile, and asks back in when it has. The Update calls then go
    // on exactly as if it had been called and returned at once.
    void wantUpdate(bool wanted);
    // A component whose LateUpdate does, at its first call in a frame, the work of every component of its type,
    // and nothing at a second call in the frame, asks for the first call alone: the pass calls the first of them
    // it reaches, in that one's place, and passes the others by without reading them. (Asked for in Awake.)
    void shareLateUpdate();

private:
    friend class SceneManager;
    friend class GameObject;
    friend class Scheduler;
    template <class T>
    friend T* componentAs(Component* c);
    // What the frame's calls and liveness checks read comes first, on the line of the vtable pointer.
    static constexpr uint8_t kBaseFixedUpdate = 1, kBaseUpdate = 2, kBaseLateUpdate = 4;
    uint8_t baseCalls_ = 0;
    bool enabled_ = true;
    bool ownerActive_ = false;
    uint8_t resting_ = 0;  // calls it has asked to be left out of, as baseCalls_
    uint8_t listed_ = 0;   // the scene's lists of calls it is in, a bit per list
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool sharesLate_ = false;     // see shareLateUpdate
    uint32_t typeId_ = UINT32_MAX;  // of its own (most derived) type, set by AddComponent
    GameObject* owner_ = nullptr;
    // Its object's transform and App, and (ownerActive_) whether the object is active in the hierarchy, kept here:
    // asked for on every call, they need not read the object.
    Transform* transform_ = nullptr;
    App* app_ = nullptr;
    uint32_t dispatchIndex_ = UINT32_MAX;
    uint32_t routines_ = 0;  // started and not yet released: most components never start one
};

// Type tests on components without dynamic_cast: dynamic_cast walks the class hierarchy comparing type names,
// which was a tenth of a frame when every GetComponent cast every component of an object. Each component type
// gets a small id the first time one is made; whether a type is a T, and where its T part lies, is worked out
// once per pair of types and remembered (the place of a base within an object depends on its type alone).
namespace componentTypes {
uint32_t next();
constexpr uint32_t kRemembered = 1024;  // types beyond this many are cast every time
template <class T>
uint32_t id() {
    static const uint32_t value = next();
    return value;
}
// Per T, for each component type id: 0 not known yet, 1 not a T, otherwise 2 + the offset of its T part.
// (Offsets of polymorphic parts are multiples of 8, so they never read as 0 or 1.)
template <class T>
inline std::atomic<int32_t> found[kRemembered];
}  // namespace componentTypes

// `c` as a T (the component's own type or any of its bases, or another base it also has), else nullptr.
template <class T>
T* componentAs(Component* c) {
    using U = std::remove_cv_t<T>;
    const uint32_t type = c->typeId_;
    if constexpr (std::is_base_of_v<Component, U>) {
        if (type == componentTypes::id<U>()) return static_cast<T*>(c);
    }
    if (type >= componentTypes::kRemembered) return dynamic_cast<T*>(c);
    std::atomic<int32_t>& known = componentTypes::found<U>[type];
    int32_t v = known.load(std::memory_order_relaxed);
    if (v == 1) return nullptr;
    if (v == 0) {
        T* t = dynamic_cast<T*>(c);
        const void* at = t;
        v = t ? static_cast<int32_t>(static_cast<const char*>(at) - reinterpret_cast<const char*>(c)) + 2 : 1;
        known.store(v, std::memory_order_relaxed);
        return t;
    }
    if constexpr (std::is_base_of_v<Component, U>) return static_cast<T*>(c);
    else return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + (v - 2));
}
template <class T>
const T* componentAs(const Component* c) {
    return componentAs<const T>(const_cast<Component*>(c));
}

}  // namespace bw
