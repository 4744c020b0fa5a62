#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Math.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/Prefab.hpp"

namespace bw {

class App;

// Instances of one prefab kept for reuse, for objects made and thrown away many times a second (shots, sparks,
// floating numbers): one given back is put away, inactive, in a holder object under the parent it was made for,
// and handed out again in place of a new one. The pool restores only what every object has (parent, place,
// activity); the user puts back whatever it changed on the components. An object is handed out again only after
// a whole frame put away, so that a drawer keeping state per object (particles) has seen it gone.
// Objects made without a parent are not pooled: they are made and destroyed as usual.
class ObjectPool {
public:
    // Room for the swing of a busy pool (a volley's sparks), so that its lists do not grow mid-fight.
    static constexpr size_t kTypicalSwing = 64;
    explicit ObjectPool(std::string holderName) : holderName_(std::move(holderName)) {
        stock_.reserve(kTypicalSwing);
        out_.reserve(kTypicalSwing);
    }
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // An active instance at `position` (world) under `parent`: one put away, else a new one (`made` tells which).
    // Null when the prefab cannot be made.
    GameObject* take(App& app, const Prefab& prefab, Vector3 position, float rotationZ, GameObject* parent,
                     bool* made = nullptr);
    // Puts `obj` (an instance of the prefab served, made here or not) away `delay` seconds of game time from now, or
    // at the end of this frame, when Destroy would have freed it; one destroyed meanwhile is gone for good. Once per
    // take: the object is the pool's again from then on.
    void giveBack(GameObject* obj, float delay = 0);

    // Keeps `count` instances made ahead from the moment the pool first serves a prefab and parent (and again for a
    // new one), each passed once to `prepare` (to take off what the user adds anew at every take). They are handed
    // out, from the next frame on, where a new instance would be made: the first seconds of a fight then make no
    // objects, and what is put away is reused as before.
    void keepReady(size_t count, std::function<void(GameObject&)> prepare = {}) {
        aheadCount_ = count;
        prepare_ = std::move(prepare);
    }

    size_t stocked() const { return stock_.size() - head_; }

private:
    struct Stocked {
        Ref<GameObject> obj;
        int64_t frame;  // the frame it was put away in
    };
    struct Out {
        Ref<GameObject> obj;
        double at;
    };
    bool serves(const Prefab& prefab, GameObject* parent) const;
    void reset(App& app, const Prefab& prefab, GameObject* parent);
    void dropTaken();
    static GameObject* handOut(GameObject* g, GameObject* parent, Vector3 position, float rotationZ, bool* made);
    void putAwayDue();
    void putAway(GameObject* obj);

    std::string holderName_;
    App* app_ = nullptr;
    const void* spec_ = nullptr;  // the prefab served
    GameObject* parent_ = nullptr;
    Ref<GameObject> holder_;
    std::vector<Stocked> stock_;  // put away, oldest first from head_
    size_t head_ = 0;
    std::vector<Out> out_;  // handed out and given back, by when they are due from outHead_
    size_t outHead_ = 0;
    int hook_ = 0;
    size_t aheadCount_ = 0;
    std::function<void(GameObject&)> prepare_;
    std::vector<Ref<GameObject>> ahead_;  // made ahead and not yet handed out, from aheadHead_
    size_t aheadHead_ = 0;
    int64_t aheadFrame_ = 0;
};

}  // namespace bw
