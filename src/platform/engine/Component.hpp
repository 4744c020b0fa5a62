#pragma once
#include <cstddef>
#include <cstdint>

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
    Transform& transform() const;
    App& app() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled, and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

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

private:
    friend class SceneManager;
    friend class GameObject;
    friend class Scheduler;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    static constexpr uint8_t kBaseFixedUpdate = 1, kBaseUpdate = 2, kBaseLateUpdate = 4;
    uint8_t baseCalls_ = 0;
    uint32_t dispatchIndex_ = UINT32_MAX;
    uint32_t routines_ = 0;  // started and not yet released: most components never start one
};

}  // namespace bw
